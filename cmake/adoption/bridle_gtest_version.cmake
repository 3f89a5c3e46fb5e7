# What tells one GoogleTest release from another, for the adoption that
# reaches into its runner: GoogleTest's headers name no version of theirs,
# its CMakeLists.txt does (GOOGLETEST_VERSION, which its targets carry as
# their VERSION).

# The functions keep the policies of the CMake they were written for,
# whatever the project that includes them asks for.
cmake_policy(PUSH)
cmake_policy(VERSION 3.24)

# The releases the adoption is made for: Debian 12's and the ones since.
set(BRIDLE_GTEST_VERSIONS 1.12.1 1.13.0 1.14.0 1.15.2 1.16.0 1.17.0 1.18.0)

# The release of a tree of GoogleTest's sources (its googletest folder).
function(bridle_gtest_sources_version sources out)
  set(version "")
  foreach(file ${sources}/CMakeLists.txt ${sources}/../CMakeLists.txt)
    if(NOT version AND EXISTS ${file})
      file(STRINGS ${file} line REGEX "^ *set\\(GOOGLETEST_VERSION [0-9.]+\\)" LIMIT_COUNT 1)
      if(line MATCHES "GOOGLETEST_VERSION ([0-9.]+)")
        set(version ${CMAKE_MATCH_1})
      endif()
    endif()
  endforeach()
  set(${out} "${version}" PARENT_SCOPE)
endfunction()

# Stops the configure unless `version` is one the adoption is made for and
# `sources` hold that release's runner's private header.
function(bridle_check_gtest_release version sources)
  if(NOT version IN_LIST BRIDLE_GTEST_VERSIONS)
    message(FATAL_ERROR "error: Bridle adopts suites of GoogleTest ${BRIDLE_GTEST_VERSIONS}; "
                        "this GoogleTest is ${version}")
  endif()
  if(NOT EXISTS ${sources}/src/gtest-internal-inl.h)
    message(FATAL_ERROR "error: the GoogleTest adoption needs GoogleTest ${version}'s sources "
                        "(its runner's private header src/gtest-internal-inl.h) in ${sources}")
  endif()
  bridle_gtest_sources_version(${sources} header_version)
  if(NOT header_version STREQUAL version)
    message(FATAL_ERROR "error: GoogleTest ${version}'s library with the private header of "
                        "GoogleTest ${header_version} (${sources}/src/gtest-internal-inl.h): "
                        "the adoption needs the sources of the GoogleTest it links")
  endif()
endfunction()

# Writes the header that checks, as each adopted source compiles, that the
# GoogleTest headers it includes are the release the adoption was built for.
function(bridle_write_built_for_header version file)
  string(REGEX MATCH "^1\\.([0-9]+)" release "${version}")
  set(BRIDLE_GTEST_VERSION ${version})
  set(BRIDLE_GTEST_MINOR ${CMAKE_MATCH_1})
  set(BRIDLE_GTEST_OTHER_RELEASES "")
  foreach(other RANGE 12 18)
    if(NOT other EQUAL BRIDLE_GTEST_MINOR)
      string(APPEND BRIDLE_GTEST_OTHER_RELEASES
        "#elif BRIDLE_GTEST_HEADERS_MINOR == ${other}\n"
        "#error \"Bridle's GoogleTest adoption was built for GoogleTest ${version}; these are "
        "GoogleTest 1.${other}'s headers: adopt with adopt.cmake, which builds it for the "
        "GoogleTest the project has\"\n")
    endif()
  endforeach()
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/bridle_gtest_built_for.h.in ${file} @ONLY)
endfunction()

cmake_policy(POP)
