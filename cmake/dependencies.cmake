# Every dependency comes from the system's packages (see scripts/install-deps).
find_package(Threads REQUIRED)

# The header-only JSON library: the tests read JSON with it, and the drivers
# read CTest's listing of a build tree.
if(WIN32 AND CMAKE_CROSSCOMPILING)
  # The header-only JSON library through a directory that holds only it: its
  # package configuration would add the host's whole /usr/include.
  set(staged ${CMAKE_BINARY_DIR}/_stage/nlohmann_json/include)
  if(NOT EXISTS ${staged}/nlohmann)
    file(MAKE_DIRECTORY ${staged})
    file(CREATE_LINK /usr/include/nlohmann ${staged}/nlohmann SYMBOLIC RESULT link_failed)
    if(link_failed)
      file(COPY /usr/include/nlohmann DESTINATION ${staged})
    endif()
  endif()
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${staged})
else()
  find_package(nlohmann_json 3 REQUIRED)
endif()

if(NOT WIN32)
  # Colours come from terminfo; backtraces name functions, files and lines
  # through elfutils (libdw-dev). The build needs their headers; a program
  # opens the libraries when it first needs them, so that neither the
  # package's users nor their programs' starts pay for them.
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(TINFO REQUIRED IMPORTED_TARGET tinfo)
  pkg_check_modules(LIBDW REQUIRED IMPORTED_TARGET libdw)
endif()

if(HANDOFF_BUILD_TESTS)
  if(WIN32 AND CMAKE_CROSSCOMPILING)
    # GoogleTest built from the sources the system's package ships.
    set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/_googletest EXCLUDE_FROM_ALL)
  else()
    find_package(GTest REQUIRED)
    # The end-to-end tests read JUnit documents back with libxml2.
    find_package(LibXml2)
    if(NOT LibXml2_FOUND)
      message(FATAL_ERROR "the tests need libxml2: install Debian's libxml2-dev "
                          "(scripts/install-deps does), or configure with -DHANDOFF_BUILD_TESTS=OFF")
    endif()
  endif()
endif()
if(NOT WIN32 AND NOT TARGET GTest::gtest)
  # The GoogleTest adoption is built where GoogleTest is installed.
  find_package(GTest QUIET)
endif()
if(HANDOFF_BUILD_BENCH AND NOT WIN32)
  find_package(benchmark)
endif()
