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
#include "bridle/platform/system_library_posix.hpp"

namespace bridle::platform {
namespace {

/// The debug information reader's functions this file calls.
struct Libdw {
  decltype(&::dwfl_begin) dwfl_begin;
  decltype(&::dwfl_end) dwfl_end;
  decltype(&::dwfl_linux_proc_report) dwfl_linux_proc_report;
  decltype(&::dwfl_report_end) dwfl_report_end;
  decltype(&::dwfl_addrmodule) dwfl_addrmodule;
  decltype(&::dwfl_module_getsrc) dwfl_module_getsrc;
  decltype(&::dwfl_lineinfo) dwfl_lineinfo;
  decltype(&::dwfl_module_addrdie) dwfl_module_addrdie;
  decltype(&::dwfl_module_addrname) dwfl_module_addrname;
  decltype(&::dwarf_getsrcfiles) dwarf_getsrcfiles;
  decltype(&::dwarf_getscopes) dwarf_getscopes;
  decltype(&::dwarf_tag) dwarf_tag;
  decltype(&::dwarf_filesrc) dwarf_filesrc;
  decltype(&::dwarf_attr) dwarf_attr;
  decltype(&::dwarf_attr_integrate) dwarf_attr_integrate;
  decltype(&::dwarf_formstring) dwarf_formstring;
  decltype(&::dwarf_formudata) dwarf_formudata;
  Dwfl_Callbacks callbacks;
};

std::optional<Libdw> load_libdw() {
  void* library = open_system_library("libdw.so.1");
  if (library == nullptr) return std::nullopt;
  Libdw dw{};
  decltype(&::dwfl_linux_proc_find_elf) find_elf = nullptr;
  decltype(&::dwfl_standard_find_debuginfo) find_debuginfo = nullptr;
  const bool complete =
      find_function(library, "dwfl_begin", dw.dwfl_begin) &&
      find_function(library, "dwfl_end", dw.dwfl_end) &&
      find_function(library, "dwfl_linux_proc_report", dw.dwfl_linux_proc_report) &&
      find_function(library, "dwfl_report_end", dw.dwfl_report_end) &&
      find_function(library, "dwfl_addrmodule", dw.dwfl_addrmodule) &&
      find_function(library, "dwfl_module_getsrc", dw.dwfl_module_getsrc) &&
      find_function(library, "dwfl_lineinfo", dw.dwfl_lineinfo) &&
      find_function(library, "dwfl_module_addrdie", dw.dwfl_module_addrdie) &&
      find_function(library, "dwfl_module_addrname", dw.dwfl_module_addrname) &&
      find_function(library, "dwarf_getsrcfiles", dw.dwarf_getsrcfiles) &&
      find_function(library, "dwarf_getscopes", dw.dwarf_getscopes) &&
      find_function(library, "dwarf_tag", dw.dwarf_tag) &&
      find_function(library, "dwarf_filesrc", dw.dwarf_filesrc) &&
      find_function(library, "dwarf_attr", dw.dwarf_attr) &&
      find_function(library, "dwarf_attr_integrate", dw.dwarf_attr_integrate) &&
      find_function(library, "dwarf_formstring", dw.dwarf_formstring) &&
      find_function(library, "dwarf_formudata", dw.dwarf_formudata) &&
      find_function(library, "dwfl_linux_proc_find_elf", find_elf) &&
      find_function(library, "dwfl_standard_find_debuginfo", find_debuginfo);
  if (!complete) return std::nullopt;
  dw.callbacks = {
      .find_elf = find_elf,
      .find_debuginfo = find_debuginfo,
      .section_address = nullptr,
      .debuginfo_path = nullptr,
  };
  return dw;
}

/// The reader, loaded once; nothing where elfutils' libdw is not installed,
/// and frames are then bare addresses.
const Libdw* libdw() {
  static const std::optional<Libdw> loaded = load_libdw();
  return loaded ? &*loaded : nullptr;
}

std::string demangled(const char* name) {
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> readable(
      abi::__cxa_demangle(name, nullptr, nullptr, &status), &std::free);
  return status == 0 && readable ? readable.get() : name;
}

/// A function's name from its debug information entry, or the entry it is an
/// inlined instance of.
std::string entry_name(const Libdw& dw, Dwarf_Die* entry) {
  Dwarf_Attribute attribute;
  for (int name : {DW_AT_linkage_name, DW_AT_MIPS_linkage_name}) {
    if (dw.dwarf_attr_integrate(entry, name, &attribute) != nullptr) {
      if (const char* text = dw.dwarf_formstring(&attribute)) return demangled(text);
    }
  }
  if (dw.dwarf_attr_integrate(entry, DW_AT_name, &attribute) != nullptr) {
    if (const char* text = dw.dwarf_formstring(&attribute)) return text;
  }
  return {};
}

std::optional<Dwarf_Word> number_attribute(const Libdw& dw, Dwarf_Die* entry, unsigned int name) {
  Dwarf_Attribute attribute;
  Dwarf_Word value = 0;
  if (dw.dwarf_formudata(dw.dwarf_attr(entry, name, &attribute), &value) != 0) return std::nullopt;
  return value;
}

/// The process's modules as the debug information library sees them; one
/// session per capture, since a session is not to be shared between threads.
class Symbolizer {
 public:
  Symbolizer() : dw_(libdw()) {
    if (dw_ == nullptr) return;
    session_ = dw_->dwfl_begin(&dw_->callbacks);
    if (session_ == nullptr) return;
    if (dw_->dwfl_linux_proc_report(session_, ::getpid()) != 0 ||
        dw_->dwfl_report_end(session_, nullptr, nullptr) != 0) {
      dw_->dwfl_end(session_);
      session_ = nullptr;
    }
  }
  ~Symbolizer() {
    if (session_ != nullptr) dw_->dwfl_end(session_);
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
    Dwfl_Module* module = session_ != nullptr ? dw_->dwfl_addrmodule(session_, lookup) : nullptr;
    if (module == nullptr) {
      frames.push_back(std::move(frame));
      return;
    }
    if (Dwfl_Line* line = dw_->dwfl_module_getsrc(module, lookup)) {
      if (const char* file =
              dw_->dwfl_lineinfo(line, nullptr, &frame.line, nullptr, nullptr, nullptr)) {
        frame.file = file;
      }
    }
    Dwarf_Addr bias = 0;
    Dwarf_Die* unit = dw_->dwfl_module_addrdie(module, lookup, &bias);
    Dwarf_Files* files = nullptr;
    if (unit != nullptr) dw_->dwarf_getsrcfiles(unit, &files, nullptr);
    Dwarf_Die* scopes = nullptr;
    int count = unit != nullptr ? dw_->dwarf_getscopes(unit, lookup - bias, &scopes) : 0;
    for (int i = 0; i < count; ++i) {
      int tag = dw_->dwarf_tag(&scopes[i]);
      if (tag == DW_TAG_subprogram) break;
      if (tag != DW_TAG_inlined_subroutine) continue;
      frame.function = entry_name(*dw_, &scopes[i]);
      frames.push_back(frame);
      // The caller continues at the place the function was inlined.
      auto file = number_attribute(*dw_, &scopes[i], DW_AT_call_file);
      const char* name =
          file && files != nullptr ? dw_->dwarf_filesrc(files, *file, nullptr, nullptr) : nullptr;
      frame.file = name != nullptr ? name : "";
      frame.line =
          static_cast<int>(number_attribute(*dw_, &scopes[i], DW_AT_call_line).value_or(0));
    }
    std::free(scopes);
    const char* symbol = dw_->dwfl_module_addrname(module, lookup);
    frame.function = symbol != nullptr ? demangled(symbol) : "";
    frames.push_back(std::move(frame));
  }

 private:
  const Libdw* dw_;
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

void prepare_stack_capture() { (void)libdw(); }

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
