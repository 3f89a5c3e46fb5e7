#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <process.h>
#endif

// A child process with one behaviour per first argument, for the process tests.
#ifndef _WIN32
#include <dirent.h>
#include <spawn.h>
#include <unistd.h>
#endif

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "bridle/platform/process.hpp"
#include "bridle/platform/this_process.hpp"

int main(int argc, char** argv) {
#ifdef _WIN32
  // Bytes exactly as written, without line-end translation.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#endif
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "invalid-utf8") {
    std::fwrite("H\xFFI", 1, 3, stderr);
    return 0;
  }
  if (mode == "read-stdin") {
    std::size_t count = 0;
    while (std::getchar() != EOF) ++count;
    std::printf("read %zu bytes\n", count);
    return 0;
  }
#ifndef _WIN32
  if (mode == "signal") {
    std::raise(SIGKILL);
    return 0;
  }
#endif
  if (mode == "exit") return argc > 2 ? std::atoi(argv[2]) : 0;
  if (mode == "cwd") {
    std::printf("%s", std::filesystem::current_path().filename().string().c_str());
    return 0;
  }
  if (mode == "pid") {
#ifdef _WIN32
    std::printf("%d", _getpid());
#else
    std::printf("%d", static_cast<int>(getpid()));
#endif
    return 0;
  }
  if (mode == "flood") {
    // Alternates between the streams so that a reader that drains only one of
    // them at a time stalls this child.
    std::size_t mebibytes = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 1;
    std::string block(64 * 1024, 'x');
    for (std::size_t i = 0; i < mebibytes * 16; ++i) {
      std::fwrite(block.data(), 1, block.size(), stdout);
      std::fflush(stdout);
      std::fwrite(block.data(), 1, block.size(), stderr);
      std::fflush(stderr);
    }
    return 0;
  }
  if (mode == "env") {
    const char* value = argc > 2 ? std::getenv(argv[2]) : nullptr;
    std::printf("%s", value != nullptr ? value : "<unset>");
    return 0;
  }
  if (mode == "args") {
    for (int i = 2; i < argc; ++i) std::printf("[%s]", argv[i]);
    return 0;
  }
#ifndef _WIN32
  if (mode == "open-fds") {
    // Every descriptor beyond the three standard streams, but the listing's own.
    DIR* listing = opendir("/proc/self/fd");
    if (listing == nullptr) return 1;
    while (dirent* entry = readdir(listing)) {
      int fd = std::atoi(entry->d_name);
      if (entry->d_name[0] != '.' && fd > 2 && fd != dirfd(listing)) std::printf("%d ", fd);
    }
    closedir(listing);
    return 0;
  }
#endif
  if (mode == "end-this-process") {
    // As after a run: threads that threw and caught have ended, and output
    // waits in the buffers.
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
      threads.emplace_back([] {
        try {
          throw 1;
        } catch (int) {
        }
      });
    }
    for (auto& thread : threads) thread.join();
    std::cout << "buffered ";
    std::printf("stdio\n");
    std::fputs("error\n", stderr);
    bridle::platform::end_this_process(argc > 2 ? std::atoi(argv[2]) : 0);
  }
  if (mode == "hang") {
    std::printf("started\n");
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::hours(1));
    return 0;
  }
  if (mode == "pid-and-hang") {
    std::printf("%lu\n", bridle::platform::current_process_id());
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::hours(1));
    return 0;
  }
  if (mode == "wait-for-file") {
    // Prints, waits until its parent has seen that, prints again.
    std::printf("first\n");
    std::fflush(stdout);
    const std::filesystem::path go = argc > 2 ? argv[2] : "";
    for (int tries = 0; tries < 6000 && !std::filesystem::exists(go); ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::printf("second\n");
    return 0;
  }
  if (mode == "interleave") {
    for (const char* line : {"out 1\n", "err 1\n", "out 2\n", "err 2\n"}) {
      FILE* stream = line[0] == 'o' ? stdout : stderr;
      std::fputs(line, stream);
      std::fflush(stream);
    }
    return 0;
  }
  if (mode == "leave-behind") {
    // Exits at once, leaving a copy of itself that holds its output pipes.
    auto self = bridle::platform::current_executable();
    if (!self) return 1;
#ifdef _WIN32
    const std::wstring program = self->wstring();
    const std::wstring quoted = L"\"" + program + L"\"";
    return _wspawnl(_P_NOWAIT, program.c_str(), quoted.c_str(), L"pid-and-hang", nullptr) == -1;
#else
    const std::string program = self->string();
    char* arguments[] = {const_cast<char*>(program.c_str()), const_cast<char*>("pid-and-hang"),
                         nullptr};
    pid_t pid = 0;
    return ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, arguments, environ) != 0;
#endif
  }
  if (mode == "sleep") {
    std::this_thread::sleep_for(std::chrono::milliseconds(argc > 2 ? std::atoi(argv[2]) : 500));
    return 0;
  }
  std::fprintf(stderr, "unknown mode\n");
  return 100;
}
