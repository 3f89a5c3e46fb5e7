# The programs every project of this folder builds, from the GoogleTest it
# has: GoogleTest's own samples 1 to 8 (the release's copy, in `samples`),
# linked with its main as `main_target` names it; sample 1 again with a
# faulty IsPrime, whose failures both builds must report alike; and a main
# of our own that hands InitGoogleTest a wide command line, linked with
# `library_target`.
# The projects build the same sources with or without adopt.cmake, which
# the stage compares.
get_filename_component(gtest_versions_common "${CMAKE_CURRENT_LIST_DIR}" REALPATH)
include(${gtest_versions_common}/../../gtest_adoption/faulty_prime.cmake)

function(add_gtest_version_programs samples main_target library_target)
  add_executable(samples
    ${samples}/sample1.cc ${samples}/sample1_unittest.cc
    ${samples}/sample2.cc ${samples}/sample2_unittest.cc
    ${samples}/sample3_unittest.cc
    ${samples}/sample4.cc ${samples}/sample4_unittest.cc
    ${samples}/sample5_unittest.cc
    ${samples}/sample6_unittest.cc
    ${samples}/sample7_unittest.cc
    ${samples}/sample8_unittest.cc)
  target_include_directories(samples PRIVATE ${samples})
  target_link_libraries(samples PRIVATE ${main_target})
  write_faulty_sample1(${samples} ${CMAKE_CURRENT_BINARY_DIR}/faulty/sample1.cc)
  add_executable(faulty_samples ${CMAKE_CURRENT_BINARY_DIR}/faulty/sample1.cc
    ${samples}/sample1_unittest.cc)
  target_include_directories(faulty_samples PRIVATE ${samples})
  target_link_libraries(faulty_samples PRIVATE ${main_target})
  add_executable(wide_arguments ${gtest_versions_common}/wide_arguments_test.cc)
  target_link_libraries(wide_arguments PRIVATE ${library_target})
endfunction()
