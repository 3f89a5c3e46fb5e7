# What `cmake --install` puts under the prefix: the harness as the Bridle
# package (component development: headers, static libraries, CMake package
# with its discovery function, pkg-config files), and the check program with
# the stand-in CLI (component programs).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(BRIDLE_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Bridle)

# Only what a user includes: the headers at the top of harness/ are the
# installed face (the case macros and options, the checks, the entry
# functions, the table type for fixed tables), with the platform headers
# those include. The areas beneath harness/ are the library's own and are
# not installed, nor is a test's helper header.
file(GLOB BRIDLE_FACE_HEADERS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/harness/*.hpp)
list(FILTER BRIDLE_FACE_HEADERS EXCLUDE REGEX "_test\\.hpp$")
install(FILES ${BRIDLE_FACE_HEADERS}
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/bridle/harness COMPONENT development)
foreach(header diagnostics exception_type this_process)
  install(FILES ${PROJECT_SOURCE_DIR}/platform/${header}.hpp
          DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/bridle/platform COMPONENT development)
endforeach()

set(BRIDLE_EXPORTED harness harness_main platform)
if(BRIDLE_GTEST_ADOPTION)
  list(APPEND BRIDLE_EXPORTED harness_gtest harness_gtest_main harness_gmock harness_gmock_main)
endif()
install(TARGETS ${BRIDLE_EXPORTED} EXPORT BridleTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
install(EXPORT BridleTargets NAMESPACE Bridle:: DESTINATION ${BRIDLE_CMAKE_DIR}
        COMPONENT development)

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/BridleConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/BridleConfig.cmake INSTALL_DESTINATION ${BRIDLE_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/BridleConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/BridleConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/BridleConfigVersion.cmake
              ${PROJECT_SOURCE_DIR}/cmake/BridleDiscovery.cmake
              ${PROJECT_SOURCE_DIR}/cmake/bridle_discover.cmake
        DESTINATION ${BRIDLE_CMAKE_DIR} COMPONENT development)

if(NOT WIN32)
  # From <libdir>/pkgconfig back up to the prefix, however deep the libdir.
  file(RELATIVE_PATH BRIDLE_PC_UP "/root/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/root")
  string(REGEX REPLACE "/$" "" BRIDLE_PC_UP "${BRIDLE_PC_UP}")
  foreach(package bridle bridle-main)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/${package}.pc.in
                   ${CMAKE_CURRENT_BINARY_DIR}/${package}.pc @ONLY)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${package}.pc
            DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)
  endforeach()
endif()

if(BRIDLE_GTEST_ADOPTION)
  include(${PROJECT_SOURCE_DIR}/cmake/adoption_install.cmake)
endif()

# The program that runs other frameworks' test programs comes with the library.
install(TARGETS bridle RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT development)

# A library-only build has no programs to install or pack.
if(BRIDLE_ONLY)
  return()
endif()

install(TARGETS handoff_integration zem RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        COMPONENT programs)
if(WIN32)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION . COMPONENT programs)
else()
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR}
          COMPONENT programs)
endif()

# Release packages: the whole installation as a .tar.gz on Linux; for
# Windows a .zip of the static programs and the README, for a CLI's CI to
# fetch a built check program.
set(CPACK_PACKAGE_NAME handoff_integration)
set(CPACK_PACKAGE_VENDOR "handoff_integration developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME windows-x86_64)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL programs)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
else()
  set(CPACK_GENERATOR TGZ)
endif()
include(CPack)
