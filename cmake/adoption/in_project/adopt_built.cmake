# The GoogleTest adoption compiled in a project's build, against the
# GoogleTest the project built itself (FetchContent or a vendored copy),
# then GoogleTest's own targets adopted in place. adopt.cmake includes this
# from a function at the end of the project's top-level directory (where no
# subdirectory may be added any more); BRIDLE_ADOPTION_ROOT and
# BRIDLE_ADOPTION_PREFIX say where the installed package is.
cmake_policy(VERSION 3.24)

include(${CMAKE_CURRENT_LIST_DIR}/bridle_gtest_version.cmake)
get_target_property(gtest_version gtest VERSION)
get_target_property(gtest_sources gtest SOURCE_DIR)
bridle_check_gtest_release("${gtest_version}" "${gtest_sources}")
set(built_for_include ${CMAKE_BINARY_DIR}/bridle-gtest-adoption/include)
bridle_write_built_for_header(${gtest_version} ${built_for_include}/bridle_gtest_built_for.h)
get_property(came_by GLOBAL PROPERTY BRIDLE_GTEST_CAME_BY)
if(NOT came_by)
  set(came_by "add_subdirectory")
endif()
message(STATUS "Bridle adopts GoogleTest ${gtest_version} (by ${came_by}, ${gtest_sources}), "
               "compiling its adoption in this build")

find_package(Threads REQUIRED)
find_package(Bridle CONFIG REQUIRED GLOBAL NO_DEFAULT_PATH
             PATHS ${BRIDLE_ADOPTION_PREFIX}/lib/cmake/Bridle ${BRIDLE_ADOPTION_PREFIX}/lib64/cmake/Bridle)

set(source ${BRIDLE_ADOPTION_ROOT}/source)
set(adoption_include ${BRIDLE_ADOPTION_PREFIX}/include/bridle/adoption)
file(GLOB front_sources ${source}/bridle/harness/adoption/gtest_*.cpp)
list(FILTER front_sources EXCLUDE REGEX "/g(test|mock)_main\\.cpp$")

# GoogleTest's targets, and the adoption's, compile against GoogleTest's
# headers alone; only the project's own sources see the adoption's in front.
# The front end reads gMock's flags and its registry of mocks: it needs the
# gMock GoogleTest builds unless told not to.
if(NOT TARGET gmock)
  message(FATAL_ERROR "error: Bridle's GoogleTest adoption needs gMock, which this project's "
                      "GoogleTest ${gtest_version} does not build (BUILD_GMOCK is OFF)")
endif()
set(googletest_targets gtest gtest_main gmock gmock_main)

add_library(bridle_gtest_adopted STATIC ${front_sources})
add_library(bridle_gtest_adopted_main OBJECT ${source}/bridle/harness/adoption/gtest_main.cpp)
add_library(bridle_gmock_adopted_main OBJECT ${source}/bridle/harness/adoption/gmock_main.cpp)
foreach(target bridle_gtest_adopted bridle_gtest_adopted_main bridle_gmock_adopted_main)
  # The top-level directory's compile settings are the project's suites',
  # not the adoption's: it builds with the flags it was written for (the
  # build type's and CMAKE_CXX_FLAGS, sanitizers among them, stay the
  # project's).
  foreach(property COMPILE_OPTIONS COMPILE_DEFINITIONS INCLUDE_DIRECTORIES LINK_OPTIONS)
    set_property(TARGET ${target} PROPERTY ${property} "")
  endforeach()
  set_target_properties(${target} PROPERTIES CXX_STANDARD 23 CXX_STANDARD_REQUIRED ON
                                             CXX_EXTENSIONS OFF BRIDLE_GTEST_ITSELF ON)
  target_include_directories(${target} PRIVATE ${source} ${gtest_sources} ${built_for_include})
  target_link_libraries(${target} PRIVATE Bridle::harness)
endforeach()
target_link_libraries(bridle_gtest_adopted PUBLIC gmock gtest Threads::Threads)
target_link_libraries(bridle_gtest_adopted_main PRIVATE gtest)
target_link_libraries(bridle_gmock_adopted_main PRIVATE gtest)
set_property(TARGET ${googletest_targets} PROPERTY BRIDLE_GTEST_ITSELF ON)

# gtest carries the adoption to whatever links it, or gmock, or a main:
# the adoption's headers in front of GoogleTest's (for every target but
# GoogleTest's and the adoption's own) and the adoption's library, which
# links GoogleTest in turn (static libraries that need each other, which
# CMake links as such). Only in this build: an export of GoogleTest's
# targets stays GoogleTest's.
get_target_property(gtest_include gtest INTERFACE_INCLUDE_DIRECTORIES)
# The release header written here is found before the installed one.
set(in_front "${built_for_include};${adoption_include}")
set_property(TARGET gtest PROPERTY INTERFACE_INCLUDE_DIRECTORIES
  "$<BUILD_INTERFACE:$<$<NOT:$<BOOL:$<TARGET_PROPERTY:BRIDLE_GTEST_ITSELF>>>:${in_front}>>"
  ${gtest_include})
set_property(TARGET gtest APPEND PROPERTY INTERFACE_LINK_LIBRARIES
  $<BUILD_INTERFACE:bridle_gtest_adopted>)

# The mains are Bridle's: GoogleTest's main targets keep their names and
# links, and hold the adoption's main instead of GoogleTest's.
function(bridle_adopt_main target objects)
  set_property(TARGET ${target} PROPERTY SOURCES $<TARGET_OBJECTS:${objects}>)
  set_property(TARGET ${target} PROPERTY LINKER_LANGUAGE CXX)
  set_property(TARGET ${target} APPEND PROPERTY INTERFACE_LINK_LIBRARIES
    $<BUILD_INTERFACE:$<LINK_ONLY:Bridle::harness>>)
  add_dependencies(${target} ${objects})
endfunction()
bridle_adopt_main(gtest_main bridle_gtest_adopted_main)
bridle_adopt_main(gmock_main bridle_gmock_adopted_main)
