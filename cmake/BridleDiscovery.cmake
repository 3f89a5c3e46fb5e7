# bridle_source_root(TARGET ROOT): case positions in TARGET's reports read
# relative to ROOT (GCC and Clang), as `src/cases.cpp` rather than a full path.
function(bridle_source_root target root)
  target_compile_options(${target} PRIVATE "-fmacro-prefix-map=${root}/=")
endfunction()

# bridle_keep_cases(TARGET LIBRARY...): links each static LIBRARY into
# TARGET whole. A linker takes from a static library only the object files
# that something already needs, and nothing refers to a file that only
# defines cases: without this, its cases are silently missing.
function(bridle_keep_cases target)
  foreach(library IN LISTS ARGN)
    target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${library}>")
  endforeach()
endfunction()

# bridle_discover_cases(TARGET [TEST_PREFIX p] [TEST_SUFFIX s]
#                       [EXTRA_ARGS arg...] [PROPERTIES name value...]
#                       [WORKING_DIRECTORY dir] [DISCOVERY_TIMEOUT seconds])
#
# After TARGET (a Bridle program) is built, lists its cases and adds one CTest
# test per case, named p<case>s and running `TARGET arg... --exact -- <case>`,
# so that whatever a case's name holds it selects exactly that case (a
# GoogleTest program adopted by Bridle lists with --bridle_list and runs
# `TARGET arg... --gtest_filter=<case>`). Each test
# is labelled with the case's kind (unit, integration, doc); an ignored
# case's test is disabled; PROPERTIES are set on every test after that (a
# LABELS there replaces the kind). The listing may take DISCOVERY_TIMEOUT
# seconds (default 60); a listing that fails or takes longer stops the build
# with its message.
set(_BRIDLE_DISCOVERY_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/bridle_discover.cmake")

# The text of a bracket argument holding VALUE, which nothing in it can close.
function(_bridle_bracketed value out)
  set(equals "=")
  while("${value}]" MATCHES "]${equals}]")
    string(APPEND equals "=")
  endwhile()
  set(${out} "[${equals}[${value}]${equals}]" PARENT_SCOPE)
endfunction()

function(bridle_discover_cases target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "TEST_PREFIX;TEST_SUFFIX;WORKING_DIRECTORY;DISCOVERY_TIMEOUT"
                        "EXTRA_ARGS;PROPERTIES")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "bridle_discover_cases: unknown arguments: ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT DEFINED arg_DISCOVERY_TIMEOUT)
    set(arg_DISCOVERY_TIMEOUT 60)
  endif()
  # The options reach the script as a file of its own. An item of a list
  # keeps its ';' as %3B there (and '%' as %25), so that a property value such
  # as "A=1;B=2" stays one value.
  set(options "")
  foreach(single TEST_PREFIX TEST_SUFFIX WORKING_DIRECTORY DISCOVERY_TIMEOUT)
    _bridle_bracketed("${arg_${single}}" value)
    string(APPEND options "set(${single} ${value})\n")
  endforeach()
  foreach(list EXTRA_ARGS PROPERTIES)
    string(APPEND options "set(${list})\n")
    foreach(item IN LISTS arg_${list})
      string(REPLACE "%" "%25" item "${item}")
      string(REPLACE ";" "%3B" item "${item}")
      _bridle_bracketed("${item}" value)
      string(APPEND options "list(APPEND ${list} ${value})\n")
    endforeach()
  endforeach()
  set(options_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_discovery_options.cmake")
  file(WRITE "${options_file}" "${options}")

  set(cases_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_cases.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_cases_include.cmake")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND "${CMAKE_COMMAND}" -D "PROGRAM=$<TARGET_FILE:${target}>" -D "OUTPUT=${cases_file}"
            -D "OPTIONS=${options_file}" -P "${_BRIDLE_DISCOVERY_SCRIPT}"
    COMMENT "Listing the cases of ${target}"
    VERBATIM)
  # Until the program is built, CTest shows one test that says so.
  file(WRITE "${include_file}"
"if(EXISTS \"${cases_file}\")
  include(\"${cases_file}\")
else()
  add_test(${target}_NOT_BUILT \"${target}_NOT_BUILT\")
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
