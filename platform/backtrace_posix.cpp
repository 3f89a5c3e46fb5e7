#include <cxxabi.h>
#include <dwarf.h>
#include <elfutils/libdw.h>
#include <elfutils/libdwfl.h>
#include <execinfo.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include "bridle/platform/backtrace.hpp"

namespace bridle::platform {
namespace {

std::string demangled(const char* name) {
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> readable(
      abi::__cxa_demangle(name, nullptr, nullptr, &status), &std::free);
  return status == 0 && readable ? readable.get() : name;
}

/// A function's name from its debug information entry, or the entry it is an
/// inlined instance of.
std::string entry_name(Dwarf_Die* entry) {
  Dwarf_Attribute attribute;
  for (int name : {DW_AT_linkage_name, DW_AT_MIPS_linkage_name}) {
    if (dwarf_attr_integrate(entry, name, &attribute) != nullptr) {
      if (const char* text = dwarf_formstring(&attribute)) return demangled(text);
    }
  }
  if (dwarf_attr_integrate(entry, DW_AT_name, &attribute) != nullptr) {
    if (const char* text = dwarf_formstring(&attribute)) return text;
  }
  return {};
}

std::optional<Dwarf_Word> number_attribute(Dwarf_Die* entry, unsigned int name) {
  Dwarf_Attribute attribute;
  Dwarf_Word value = 0;
  if (dwarf_formudata(dwarf_attr(entry, name, &attribute), &value) != 0) return std::nullopt;
  return value;
}

/// The process's modules as the debug information library sees them; one
/// session per capture, since a session is not to be shared between threads.
class Symbolizer {
 public:
  Symbolizer() {
    static const Dwfl_Callbacks callbacks = {
        .find_elf = dwfl_linux_proc_find_elf,
        .find_debuginfo = dwfl_standard_find_debuginfo,
        .section_address = nullptr,
        .debuginfo_path = nullptr,
    };
    session_ = dwfl_begin(&callbacks);
    if (session_ == nullptr) return;
    if (dwfl_linux_proc_report(session_, ::getpid()) != 0 ||
        dwfl_report_end(session_, nullptr, nullptr) != 0) {
      dwfl_end(session_);
      session_ = nullptr;
    }
  }
  ~Symbolizer() {
    if (session_ != nullptr) dwfl_end(session_);
  }
  Symbolizer(const Symbolizer&) = delete;
  Symbolizer& operator=(const Symbolizer&) = delete;

  /// The frames at one return address: a frame for each function inlined
  /// there, innermost first, then the function that holds them.
  void describe(std::uintptr_t address, std::vector<StackFrame>& frames) const {
    // A return address may already belong to the next line, or the next
    // function: the call is the byte before it.
    const Dwarf_Addr lookup = address - 1;
    StackFrame frame{address, {}, {}, 0, false};
    Dwfl_Module* module = session_ != nullptr ? dwfl_addrmodule(session_, lookup) : nullptr;
    if (module == nullptr) {
      frames.push_back(std::move(frame));
      return;
    }
    if (Dwfl_Line* line = dwfl_module_getsrc(module, lookup)) {
      if (const char* file = dwfl_lineinfo(line, nullptr, &frame.line, nullptr, nullptr, nullptr)) {
        frame.file = file;
      }
    }
    Dwarf_Addr bias = 0;
    Dwarf_Die* unit = dwfl_module_addrdie(module, lookup, &bias);
    Dwarf_Files* files = nullptr;
    if (unit != nullptr) dwarf_getsrcfiles(unit, &files, nullptr);
    Dwarf_Die* scopes = nullptr;
    int count = unit != nullptr ? dwarf_getscopes(unit, lookup - bias, &scopes) : 0;
    for (int i = 0; i < count; ++i) {
      int tag = dwarf_tag(&scopes[i]);
      if (tag == DW_TAG_subprogram) break;
      if (tag != DW_TAG_inlined_subroutine) continue;
      frame.function = entry_name(&scopes[i]);
      frames.push_back(frame);
      // The caller continues at the place the function was inlined.
      auto file = number_attribute(&scopes[i], DW_AT_call_file);
      const char* name =
          file && files != nullptr ? dwarf_filesrc(files, *file, nullptr, nullptr) : nullptr;
      frame.file = name != nullptr ? name : "";
      frame.line = static_cast<int>(number_attribute(&scopes[i], DW_AT_call_line).value_or(0));
    }
    std::free(scopes);
    const char* symbol = dwfl_module_addrname(module, lookup);
    frame.function = symbol != nullptr ? demangled(symbol) : "";
    frames.push_back(std::move(frame));
  }

 private:
  Dwfl* session_ = nullptr;
};

/// Whether the code at `address` is the C library's return from a signal
/// handler, known by its two instructions (the rt_sigreturn system call),
/// as the unwinder itself knows it: the symbol is not exported.
bool is_signal_return(std::uintptr_t address) {
#if defined(__x86_64__)
  // mov $15, %rax; syscall
  constexpr unsigned char kSigreturn[] = {0x48, 0xc7, 0xc0, 0x0f, 0x00, 0x00, 0x00, 0x0f, 0x05};
  return std::memcmp(reinterpret_cast<const void*>(address), kSigreturn, sizeof kSigreturn) == 0;
#else
  (void)address;
  return false;
#endif
}

}  // namespace

std::vector<StackFrame> capture_stack() {
  std::array<void*, 128> addresses;
  int count = ::backtrace(addresses.data(), static_cast<int>(addresses.size()));
  Symbolizer symbolizer;
  std::vector<StackFrame> frames;
  for (int i = 1; i < count; ++i) {
    const auto address = reinterpret_cast<std::uintptr_t>(addresses[i]);
    // The handler's return address is the trampoline's first instruction.
    if (is_signal_return(address)) {
      frames.push_back({address, {}, {}, 0, true});
      continue;
    }
    symbolizer.describe(address, frames);
  }
  return frames;
}

}  // namespace bridle::platform
