# A suite keeps its own standard when adopted.
#
# The adoption's headers compile, with strict warnings as errors, under
# every standard from GoogleTest's least (C++11 for GoogleTest 1.12, which
# asks no more) to C++23, with both ways of sharing a process built in.
# As the installed package does, the folder is a system one for GoogleTest's
# names; Bridle's own header is found by its quoted name first, so that the
# compiler judges it as a suite's own source.
set(adoption_standards 14 17 20 23)
get_target_property(gtest_features GTest::gtest INTERFACE_COMPILE_FEATURES)
if("cxx_std_11" IN_LIST gtest_features)
  list(PREPEND adoption_standards 11)
endif()
foreach(standard ${adoption_standards})
  add_test(NAME AdoptionHeaders.CompileUnderCxx${standard}
    COMMAND ${CMAKE_CXX_COMPILER} -std=c++${standard} -Wall -Wextra -Wpedantic -pedantic-errors
      -Werror -fsyntax-only -DBRIDLE_GTEST_SHARED_PROCESS "-DBRIDLE_GTEST_SHARED_SUITES=\"Any*\""
      -iquote ${PROJECT_SOURCE_DIR}/harness/adoption/include
      -isystem ${PROJECT_SOURCE_DIR}/harness/adoption/include
      -isystem ${BRIDLE_GTEST_BUILT_FOR_INCLUDE}
      ${CMAKE_CURRENT_SOURCE_DIR}/gtest_adoption/standard/every_standard.cc)
  set_tests_properties(AdoptionHeaders.CompileUnderCxx${standard} PROPERTIES LABELS end_to_end)
endforeach()

# A C++14 and a C++17 project, built natively and adopted through the
# installed package (CMake and pkg-config): the standard its cases say
# compiled them and each source's compile command are the native build's.
# Both builds get this build's compiler and its flags (a sanitizer's), which
# the installed libraries need.
find_program(PYTHON3 python3 REQUIRED)
add_test(NAME GTestAdoption.SuiteKeepsItsStandard
  COMMAND ${PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/gtest_adoption/standard/keeps_its_standard.py
    ${CMAKE_COMMAND} ${CMAKE_BINARY_DIR} ${CMAKE_CURRENT_BINARY_DIR}/keeps_its_standard
    ${CMAKE_CXX_COMPILER} "${CMAKE_CXX_FLAGS}" "${CMAKE_EXE_LINKER_FLAGS}")
# It builds six programs at once of its own.
set_tests_properties(GTestAdoption.SuiteKeepsItsStandard PROPERTIES LABELS end_to_end
  RUN_SERIAL TRUE TIMEOUT 900)
