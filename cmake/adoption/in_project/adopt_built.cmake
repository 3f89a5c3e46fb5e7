# The GoogleTest adoption compiled in a project's build, against the
# project's own GoogleTest, then GoogleTest's targets adopted in place.
# adopt.cmake includes this from a function, with
# - bridle_googletest: the names of GoogleTest's gtest, gtest_main, gmock
#   and gmock_main targets (gtest... for a GoogleTest the project built by
#   FetchContent or add_subdirectory, at the end of the top-level directory,
#   where no subdirectory may be added any more; GTest::gtest... imported
#   from a package of another release than the prebuilt adoption's);
# - bridle_gtest_version and bridle_gtest_sources: its release and the
#   folder of its sources with the runner's private header;
# - bridle_gtest_came_by: how the project got it, for the message;
# and BRIDLE_ADOPTION_ROOT and BRIDLE_ADOPTION_PREFIX saying where the
# installed package is.
cmake_policy(VERSION 3.24)

include(${CMAKE_CURRENT_LIST_DIR}/bridle_gtest_version.cmake)
list(GET bridle_googletest 0 gtest)
list(GET bridle_googletest 1 gtest_main)
list(GET bridle_googletest 2 gmock)
list(GET bridle_googletest 3 gmock_main)
bridle_check_gtest_release("${bridle_gtest_version}" "${bridle_gtest_sources}")
# The front end reads gMock's flags and its registry of mocks: it needs the
# gMock GoogleTest builds unless told not to.
if(NOT TARGET ${gmock})
  message(FATAL_ERROR "error: Bridle's GoogleTest adoption needs gMock, which this project's "
                      "GoogleTest ${bridle_gtest_version} does not have (BUILD_GMOCK is OFF)")
endif()
set(adoption_build ${CMAKE_BINARY_DIR}/bridle-gtest-adoption)
set(built_for_include ${adoption_build}/include)
message(STATUS "Bridle adopts GoogleTest ${bridle_gtest_version} (by ${bridle_gtest_came_by}, "
               "${bridle_gtest_sources}), compiling its adoption in this build")

if(NOT TARGET bridle_gtest_adopted)
  bridle_write_built_for_header(${bridle_gtest_version}
                                ${built_for_include}/bridle_gtest_built_for.h)
  find_package(Threads REQUIRED)
  find_package(Bridle CONFIG REQUIRED GLOBAL NO_DEFAULT_PATH
               PATHS ${BRIDLE_ADOPTION_PREFIX}/lib/cmake/Bridle
                     ${BRIDLE_ADOPTION_PREFIX}/lib64/cmake/Bridle)

  set(source ${BRIDLE_ADOPTION_ROOT}/source)
  file(GLOB front_sources ${source}/bridle/harness/adoption/gtest_*.cpp)
  list(FILTER front_sources EXCLUDE REGEX "/g(test|mock)_main\\.cpp$")
  add_library(bridle_gtest_adopted STATIC ${front_sources})
  add_library(bridle_gtest_adopted_main OBJECT ${source}/bridle/harness/adoption/gtest_main.cpp)
  add_library(bridle_gmock_adopted_main OBJECT ${source}/bridle/harness/adoption/gmock_main.cpp)
  foreach(target bridle_gtest_adopted bridle_gtest_adopted_main bridle_gmock_adopted_main)
    # The directory's compile settings are the project's suites', not the
    # adoption's: it builds with the flags it was written for (the build
    # type's and CMAKE_CXX_FLAGS, sanitizers among them, stay the project's).
    foreach(property COMPILE_OPTIONS COMPILE_DEFINITIONS INCLUDE_DIRECTORIES LINK_OPTIONS)
      set_property(TARGET ${target} PROPERTY ${property} "")
    endforeach()
    set_target_properties(${target} PROPERTIES CXX_STANDARD 23 CXX_STANDARD_REQUIRED ON
                                               CXX_EXTENSIONS OFF BRIDLE_GTEST_ITSELF ON)
    target_include_directories(${target} PRIVATE ${source} ${bridle_gtest_sources}
                                                 ${built_for_include})
    target_link_libraries(${target} PRIVATE Bridle::harness)
  endforeach()
  target_link_libraries(bridle_gtest_adopted PUBLIC ${gmock} ${gtest} Threads::Threads)
  target_link_libraries(bridle_gtest_adopted_main PRIVATE ${gtest})
  target_link_libraries(bridle_gmock_adopted_main PRIVATE ${gtest})
  # An imported main is a library file: the mains as archives of their own.
  foreach(main gtest gmock)
    add_library(bridle_${main}_adopted_main_archive STATIC
                $<TARGET_OBJECTS:bridle_${main}_adopted_main>)
    set_target_properties(bridle_${main}_adopted_main_archive PROPERTIES
      LINKER_LANGUAGE CXX ARCHIVE_OUTPUT_DIRECTORY ${adoption_build}
      OUTPUT_NAME bridle_${main}_adopted_main)
  endforeach()
endif()

# GoogleTest's own targets, and the adoption's, compile against GoogleTest's
# headers alone; only the project's own sources see the adoption's in front.
foreach(target ${gtest} ${gtest_main} ${gmock} ${gmock_main})
  get_target_property(imported ${target} IMPORTED)
  if(NOT imported)
    set_property(TARGET ${target} PROPERTY BRIDLE_GTEST_ITSELF ON)
  endif()
endforeach()

# gtest carries the adoption to whatever links it, or gmock, or a main:
# the adoption's headers in front of GoogleTest's (for every target but
# GoogleTest's and the adoption's own) and the adoption's library, which
# links GoogleTest in turn (static libraries that need each other, which
# CMake links as such). Only in this build: an export of GoogleTest's
# targets stays GoogleTest's. The release header written here is found
# before the installed one.
get_target_property(gtest_include ${gtest} INTERFACE_INCLUDE_DIRECTORIES)
if(NOT gtest_include)
  set(gtest_include "")
endif()
set(in_front "${built_for_include};${BRIDLE_ADOPTION_PREFIX}/include/bridle/adoption")
set_property(TARGET ${gtest} PROPERTY INTERFACE_INCLUDE_DIRECTORIES
  "$<BUILD_INTERFACE:$<$<NOT:$<BOOL:$<TARGET_PROPERTY:BRIDLE_GTEST_ITSELF>>>:${in_front}>>"
  ${gtest_include})
set_property(TARGET ${gtest} APPEND PROPERTY INTERFACE_LINK_LIBRARIES
  $<BUILD_INTERFACE:bridle_gtest_adopted>)

# The mains are Bridle's: GoogleTest's main targets keep their names and
# links, and hold the adoption's main instead of GoogleTest's: its objects
# for a main built here, its archive for an imported one.
function(bridle_adopt_main target main)
  get_target_property(imported ${target} IMPORTED)
  if(imported)
    set(archive bridle_${main}_adopted_main_archive)
    set(file ${adoption_build}/${CMAKE_STATIC_LIBRARY_PREFIX}bridle_${main}_adopted_main${CMAKE_STATIC_LIBRARY_SUFFIX})
    get_target_property(configurations ${target} IMPORTED_CONFIGURATIONS)
    set_property(TARGET ${target} PROPERTY IMPORTED_LOCATION ${file})
    foreach(configuration ${configurations})
      set_property(TARGET ${target} PROPERTY IMPORTED_LOCATION_${configuration} ${file})
    endforeach()
    # The archive is built before whatever links the main.
    set_property(TARGET ${target} APPEND PROPERTY INTERFACE_LINK_LIBRARIES ${archive})
  else()
    set_property(TARGET ${target} PROPERTY SOURCES $<TARGET_OBJECTS:bridle_${main}_adopted_main>)
    set_property(TARGET ${target} PROPERTY LINKER_LANGUAGE CXX)
    add_dependencies(${target} bridle_${main}_adopted_main)
  endif()
  set_property(TARGET ${target} APPEND PROPERTY INTERFACE_LINK_LIBRARIES
    $<BUILD_INTERFACE:$<LINK_ONLY:Bridle::harness>>)
endfunction()
bridle_adopt_main(${gtest_main} gtest)
bridle_adopt_main(${gmock_main} gmock)
