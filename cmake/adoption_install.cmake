# The GoogleTest adoption as the package installs it: the front end's
# libraries (exported with the rest, as Bridle::gtest, Bridle::gtest_main,
# Bridle::gmock and Bridle::gmock_main), the two headers that stand in
# front of GoogleTest's, and a folder of its own that answers to
# GoogleTest's package and pkg-config names. That folder is apart so that
# only a project that points at it adopts Bridle: nothing else that looks
# for GoogleTest under the prefix finds it by accident.
set(BRIDLE_ADOPTION_DIR ${CMAKE_INSTALL_LIBDIR}/bridle/gtest-adoption)

install(DIRECTORY ${PROJECT_SOURCE_DIR}/harness/adoption/include/
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/bridle/adoption COMPONENT development)
# With the header of the GoogleTest release the libraries were built for.
install(FILES ${BRIDLE_GTEST_BUILT_FOR_HEADER}
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/bridle/adoption COMPONENT development)

file(RELATIVE_PATH BRIDLE_ADOPTION_UP "/root/${BRIDLE_ADOPTION_DIR}/lib/cmake/GTest" "/root")
file(RELATIVE_PATH BRIDLE_ADOPTION_PC_UP "/root/${BRIDLE_ADOPTION_DIR}/lib/pkgconfig" "/root")
string(REGEX REPLACE "/$" "" BRIDLE_ADOPTION_PC_UP "${BRIDLE_ADOPTION_PC_UP}")

configure_file(${PROJECT_SOURCE_DIR}/cmake/adoption/GTestConfig.cmake.in
               ${CMAKE_CURRENT_BINARY_DIR}/adoption/GTestConfig.cmake @ONLY)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/adoption/GTestConfigVersion.cmake
  VERSION ${BRIDLE_GTEST_VERSION} COMPATIBILITY AnyNewerVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/adoption/GTestConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/adoption/GTestConfigVersion.cmake
        DESTINATION ${BRIDLE_ADOPTION_DIR}/lib/cmake/GTest COMPONENT development)

if(NOT WIN32)
  # GoogleTest's libraries by folder and name, as pkg-config files give
  # libraries: CMake's FindPkgConfig reads a library given by its path as a
  # link option, which comes before the objects that need it.
  set(BRIDLE_REAL_GTEST_LIBS "")
  foreach(file ${BRIDLE_REAL_GMOCK_FILE} ${BRIDLE_REAL_GTEST_FILE})
    get_filename_component(folder ${file} DIRECTORY)
    get_filename_component(name ${file} NAME_WE)
    string(REGEX REPLACE "^lib" "" name ${name})
    list(APPEND BRIDLE_REAL_GTEST_LIBS -L${folder} -l${name})
  endforeach()
  list(REMOVE_DUPLICATES BRIDLE_REAL_GTEST_LIBS)
  list(JOIN BRIDLE_REAL_GTEST_LIBS " " BRIDLE_REAL_GTEST_LIBS)
  foreach(package gtest gtest_main gmock gmock_main)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/adoption/${package}.pc.in
                   ${CMAKE_CURRENT_BINARY_DIR}/adoption/${package}.pc @ONLY)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/adoption/${package}.pc
            DESTINATION ${BRIDLE_ADOPTION_DIR}/lib/pkgconfig COMPONENT development)
  endforeach()
endif()

# adopt.cmake, for CMAKE_PROJECT_TOP_LEVEL_INCLUDES, with what it needs to
# build the adoption in a project's build against the project's own
# GoogleTest: the directory that does it, what writes the header of the
# release it is built for, and the adoption's sources with the harness's
# and platform's headers they include.
file(RELATIVE_PATH BRIDLE_ADOPTION_ROOT_UP "/root/${BRIDLE_ADOPTION_DIR}" "/root")
configure_file(${PROJECT_SOURCE_DIR}/cmake/adoption/adopt.cmake.in
               ${CMAKE_CURRENT_BINARY_DIR}/adoption/adopt.cmake @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/adoption/adopt.cmake
        DESTINATION ${BRIDLE_ADOPTION_DIR} COMPONENT development)
install(FILES ${PROJECT_SOURCE_DIR}/cmake/adoption/in_project/adopt_built.cmake
              ${PROJECT_SOURCE_DIR}/cmake/adoption/bridle_gtest_version.cmake
              ${PROJECT_SOURCE_DIR}/cmake/adoption/bridle_gtest_built_for.h.in
        DESTINATION ${BRIDLE_ADOPTION_DIR}/in-project COMPONENT development)
list(TRANSFORM BRIDLE_GTEST_FRONT_SOURCES PREPEND ${PROJECT_SOURCE_DIR}/harness/adoption/
     OUTPUT_VARIABLE bridle_front_sources)
install(FILES ${bridle_front_sources} ${PROJECT_SOURCE_DIR}/harness/adoption/gtest_main.cpp
              ${PROJECT_SOURCE_DIR}/harness/adoption/gmock_main.cpp
        DESTINATION ${BRIDLE_ADOPTION_DIR}/source/bridle/harness/adoption COMPONENT development)
foreach(part harness platform)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/${part}/
          DESTINATION ${BRIDLE_ADOPTION_DIR}/source/bridle/${part} COMPONENT development
          FILES_MATCHING PATTERN "*.hpp" PATTERN "*.h" PATTERN "*_test.hpp" EXCLUDE)
endforeach()
