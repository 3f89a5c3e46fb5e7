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
  foreach(package gtest gtest_main gmock gmock_main)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/adoption/${package}.pc.in
                   ${CMAKE_CURRENT_BINARY_DIR}/adoption/${package}.pc @ONLY)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/adoption/${package}.pc
            DESTINATION ${BRIDLE_ADOPTION_DIR}/lib/pkgconfig COMPONENT development)
  endforeach()
endif()
