// The stand-in CLI under check: a small messaging CLI that hands its run off
// to a newer installed copy of itself.
#include <cstdlib>
#include <iostream>

#include "bridle/platform/process.hpp"
#include "bridle/platform/terminal.hpp"
#include "zem/zem.hpp"

namespace {

constexpr std::string_view kVersion = "0.4.0-standin";

void print_help() {
  std::cout << "Carrier zem messaging " << kVersion << "\n\n"
            << "Usage: zem.exe <command> [arguments]\n\n"
            << "Commands:\n"
            << "  list                    list the registered listeners\n"
            << "  whoami                  show which copy of zem runs\n"
            << "  poll ID listen --once [--psyche] [--pulse-interval N] [--setup]\n"
            << "                          wait for a message for listener ID\n";
}

// The hand-off is tried before this runs, so the path printed is that of the copy that finally
// handles the command. An unknown path still exits with 0.
int whoami() {
  auto self = bridle::platform::current_executable();
  std::cout << "zem " << kVersion << " at " << (self ? self->string() : "an unknown path") << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  bridle::platform::use_binary_standard_streams();
  std::vector<std::string> arguments = bridle::platform::process_arguments(argc, argv);
  // Drops the program name so that the command sits at index 0. The check matters because erasing
  // begin() of an empty vector is undefined.
  if (!arguments.empty()) arguments.erase(arguments.begin());
  if (zem::has_fault("handoff_marker")) std::cerr << "HANDOFF: looking for a newer copy\n";
  // Comes before command parsing, so even --help or an unknown command can be forwarded. The test
  // is for presence, so a forwarded exit code of 0 also ends the run here.
  if (auto forwarded = zem::trampoline(arguments)) return *forwarded;

  if (arguments.empty()) {
    std::cerr << "error: no command given (try --help)\n";
    return 64;
  }
  const std::string& command = arguments.front();
  if (command == "--help" || command == "-h" || command == "help") {
    print_help();
    return 0;
  }
  if (command == "list") return zem::list_listeners();
  if (command == "whoami") return whoami();
  // The whole vector is passed on, with "poll" still at index 0 and the listener ID expected after
  // it.
  if (command == "poll") return zem::poll(arguments);
  std::cerr << "error: unknown command '" << command << "' (try --help)\n";
  return 64;
}
