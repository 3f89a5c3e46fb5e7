# The path under which a program built here finds a host file at run time.
# A Windows build runs under Wine in cross builds, where the host's root is
# drive Z:; `separator` is the separator to use in the result.
function(runtime_path out path separator)
  if(WIN32 AND CMAKE_CROSSCOMPILING AND path MATCHES "^/")
    set(path "Z:${path}")
  endif()
  if(WIN32)
    string(REPLACE "/" "${separator}" path "${path}")
  endif()
  set(${out} "${path}" PARENT_SCOPE)
endfunction()
