# Run at build time by bridle_discover_cases: PROGRAM lists its cases, one
# line each of kind, ignored flag and name, and OUTPUT gets a test per case.
execute_process(
  COMMAND "${CMAKE_COMMAND}" -E env HARNESS_DISCOVERY=1 "${PROGRAM}" --list
  RESULT_VARIABLE status
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --list failed (${status}):\n${errors}")
endif()

# A CMake list would split a name at ';' and join lines across an unmatched
# '[' or ']': those (and '%', which marks the stand-ins) travel as %3B, %5B
# and %5D until the line is taken apart.
string(REPLACE "%" "%25" listing "${listing}")
string(REPLACE ";" "%3B" listing "${listing}")
string(REPLACE "[" "%5B" listing "${listing}")
string(REPLACE "]" "%5D" listing "${listing}")

# A bracket argument that nothing in the text (such as "]==]", or a final
# "]=") can close early.
function(bracketed text out)
  set(equals "=")
  set(probe "${text}]")
  while(probe MATCHES "]${equals}]")
    string(APPEND equals "=")
  endwhile()
  set(${out} "[${equals}[${text}]${equals}]" PARENT_SCOPE)
endfunction()

bracketed("${PROGRAM}" program)
set(script "")
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  if(line STREQUAL "")
    continue()
  endif()
  string(REGEX MATCH "^([a-z]+)\t([01])\t(.+)$" matched "${line}")
  if(NOT matched)
    message(FATAL_ERROR "${PROGRAM} --list gave a line it should not:\n${line}")
  endif()
  set(kind "${CMAKE_MATCH_1}")
  set(ignored "${CMAKE_MATCH_2}")
  set(name "${CMAKE_MATCH_3}")
  string(REPLACE "%3B" ";" name "${name}")
  string(REPLACE "%5B" "[" name "${name}")
  string(REPLACE "%5D" "]" name "${name}")
  string(REPLACE "%25" "%" name "${name}")
  bracketed("${name}" name)
  string(APPEND script "add_test(${name} ${program} --exact ${name})\n")
  string(APPEND script "set_tests_properties(${name} PROPERTIES LABELS ${kind}")
  if(ignored)
    string(APPEND script " DISABLED TRUE")
  endif()
  string(APPEND script ")\n")
endforeach()
file(WRITE "${OUTPUT}" "${script}")
