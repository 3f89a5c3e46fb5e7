# bridle_source_root(TARGET ROOT): case positions in TARGET's reports read
# relative to ROOT (GCC and Clang), as `src/cases.cpp` rather than a full path.
function(bridle_source_root target root)
  target_compile_options(${target} PRIVATE "-fmacro-prefix-map=${root}/=")
endfunction()

# bridle_discover_cases(TARGET): after TARGET (a harness program) is built,
# lists its cases and adds one CTest test per case, running `TARGET --exact
# NAME`, labelled with the case's kind (unit, integration, doc); an ignored
# case's test is disabled. A program whose listing fails stops the build with
# its message.
set(_BRIDLE_DISCOVERY_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/bridle_discover.cmake")

function(bridle_discover_cases target)
  set(cases_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_cases.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_cases_include.cmake")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND "${CMAKE_COMMAND}" -D "PROGRAM=$<TARGET_FILE:${target}>" -D "OUTPUT=${cases_file}"
            -P "${_BRIDLE_DISCOVERY_SCRIPT}"
    COMMENT "Listing the cases of ${target}"
    VERBATIM)
  # Until the program is built, CTest shows one test that says so.
  file(WRITE "${include_file}"
"if(EXISTS \"${cases_file}\")
  include(\"${cases_file}\")
else()
  add_test(${target}_NOT_BUILT \"${target}_NOT_BUILT\")
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
