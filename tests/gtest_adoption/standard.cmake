# A suite keeps its own standard when adopted.
#
# The adoption's headers compile, with strict warnings as errors, under
# every standard from GoogleTest's least (C++11 for GoogleTest 1.12, which
# asks no more) to C++23, with both ways of sharing a process built in.
set(adoption_standards 14 17 20 23)
get_target_property(gtest_features GTest::gtest INTERFACE_COMPILE_FEATURES)
if("cxx_std_11" IN_LIST gtest_features)
  list(PREPEND adoption_standards 11)
endif()
foreach(standard ${adoption_standards})
  add_test(NAME AdoptionHeaders.CompileUnderCxx${standard}
    COMMAND ${CMAKE_CXX_COMPILER} -std=c++${standard} -Wall -Wextra -Wpedantic -pedantic-errors
      -Werror -fsyntax-only -DBRIDLE_GTEST_SHARED_PROCESS "-DBRIDLE_GTEST_SHARED_SUITES=\"Any*\""
      -I ${PROJECT_SOURCE_DIR}/harness/adoption/include
      ${CMAKE_CURRENT_SOURCE_DIR}/gtest_adoption/standard/every_standard.cc)
  set_tests_properties(AdoptionHeaders.CompileUnderCxx${standard} PROPERTIES LABELS end_to_end)
endforeach()
