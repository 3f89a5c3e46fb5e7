# Every dependency comes from the system's packages (see scripts/install-deps).
find_package(Threads REQUIRED)
find_package(nlohmann_json 3 REQUIRED)

if(NOT WIN32)
  find_library(TINFO_LIBRARY NAMES tinfo ncurses REQUIRED)
  find_path(TERM_INCLUDE_DIR term.h REQUIRED)
endif()

if(HANDOFF_BUILD_TESTS)
  find_package(GTest REQUIRED)
  find_package(LibXml2)
endif()
if(HANDOFF_BUILD_BENCH)
  find_package(benchmark)
endif()
