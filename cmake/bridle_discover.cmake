# Run at build time by bridle_discover_cases: PROGRAM lists its cases, one
# line each of kind, ignored flag, exclusive flag, group and name, and OUTPUT
# gets a test per case.
# OPTIONS, when given, is the file that sets TEST_PREFIX, TEST_SUFFIX,
# EXTRA_ARGS, PROPERTIES, WORKING_DIRECTORY and DISCOVERY_TIMEOUT; an item of
# the two lists holds its ';' as %3B and its '%' as %25.
if(DEFINED OPTIONS)
  include("${OPTIONS}")
endif()
if(NOT DISCOVERY_TIMEOUT)
  set(DISCOVERY_TIMEOUT 60)
endif()

# A GoogleTest program adopted by Bridle reads Bridle's options spelled as
# GoogleTest spells its own (`--list` would be the program's argument): it
# lists with --bridle_list, which Bridle's own programs refuse.
execute_process(
  COMMAND "${CMAKE_COMMAND}" -E env HARNESS_DISCOVERY=1 "${PROGRAM}" --bridle_list
  RESULT_VARIABLE status
  OUTPUT_VARIABLE listing
  ERROR_QUIET
  TIMEOUT ${DISCOVERY_TIMEOUT})
set(adopted FALSE)
if(status EQUAL 0)
  set(adopted TRUE)
else()
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env HARNESS_DISCOVERY=1 "${PROGRAM}" --list
    RESULT_VARIABLE status
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE errors
    TIMEOUT ${DISCOVERY_TIMEOUT})
endif()
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --list failed (${status}; the limit is ${DISCOVERY_TIMEOUT} s, "
                      "DISCOVERY_TIMEOUT):\n${errors}")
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
set(extra_args "")
function(decoded item out)
  string(REPLACE "%3B" ";" item "${item}")
  string(REPLACE "%25" "%" item "${item}")
  set(${out} "${item}" PARENT_SCOPE)
endfunction()

foreach(argument IN LISTS EXTRA_ARGS)
  decoded("${argument}" argument)
  bracketed("${argument}" argument)
  string(APPEND extra_args " ${argument}")
endforeach()
set(properties "")
if(WORKING_DIRECTORY)
  bracketed("${WORKING_DIRECTORY}" directory)
  string(APPEND properties " WORKING_DIRECTORY ${directory}")
endif()
foreach(item IN LISTS PROPERTIES)
  decoded("${item}" item)
  bracketed("${item}" item)
  string(APPEND properties " ${item}")
endforeach()

set(script "")
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  if(line STREQUAL "")
    continue()
  endif()
  string(REGEX MATCH "^([a-z]+)\t([01])\t([01])\t([^\t]*)\t(.+)$" matched "${line}")
  if(NOT matched)
    message(FATAL_ERROR "${PROGRAM} --list gave a line it should not:\n${line}")
  endif()
  set(kind "${CMAKE_MATCH_1}")
  set(ignored "${CMAKE_MATCH_2}")
  set(exclusive "${CMAKE_MATCH_3}")
  set(group "${CMAKE_MATCH_4}")
  set(name "${CMAKE_MATCH_5}")
  foreach(text name group)
    string(REPLACE "%3B" ";" ${text} "${${text}}")
    string(REPLACE "%5B" "[" ${text} "${${text}}")
    string(REPLACE "%5D" "]" ${text} "${${text}}")
    string(REPLACE "%25" "%" ${text} "${${text}}")
  endforeach()
  bracketed("${TEST_PREFIX}${name}${TEST_SUFFIX}" test)
  bracketed("--gtest_filter=${name}" filter)
  bracketed("${name}" name)
  if(adopted)
    # A GoogleTest name holds no pattern's `*`, `?`, `:` or `-`.
    string(APPEND script "add_test(${test} ${program}${extra_args} ${filter})\n")
  else()
    # After "--" a name that looks like an option is still a name.
    string(APPEND script "add_test(${test} ${program}${extra_args} --exact -- ${name})\n")
  endif()
  string(APPEND script "set_tests_properties(${test} PROPERTIES LABELS ${kind}")
  if(ignored)
    string(APPEND script " DISABLED TRUE")
  endif()
  # What keeps a group's cases apart in one run keeps their tests apart
  # under `ctest -j`: a lock named after the group, and an exclusive case
  # runs while no other test does.
  if(NOT group STREQUAL "")
    bracketed("${group}" lock)
    string(APPEND script " RESOURCE_LOCK ${lock}")
  endif()
  if(exclusive)
    string(APPEND script " RUN_SERIAL TRUE")
  endif()
  string(APPEND script "${properties})\n")
endforeach()
file(WRITE "${OUTPUT}" "${script}")
