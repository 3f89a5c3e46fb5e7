/*
 * Starts child processes on Windows with a chosen environment and a limited set of inherited
 * handles. The start gathers the standard and further handles into an attribute list, builds the
 * command line and the environment block, and hands all of them to CreateProcessW. Handles must
 * already be inheritable when they are passed in, which is what the separate call for marking one
 * is for.
 */
#include "bridle/platform/spawn_win32.hpp"

#include <algorithm>

#include "bridle/platform/quoting_win32.hpp"
#include "bridle/platform/utf16_win32.hpp"

namespace bridle::platform {
namespace {

// Lengths are passed explicitly because a name is a view into a longer entry and has no NUL of its
// own.
bool same_name(std::wstring_view a, std::wstring_view b) {
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

std::wstring_view name_of(std::wstring_view entry) {
  // Entries such as "=C:=C:\dir" keep their leading "=" in the name.
  auto equals = entry.find(L'=', 1);
  // An entry without a further `=` gives npos, and so counts as a name as a whole.
  return entry.substr(0, equals);
}

/// The inherited environment with `variables` set over it, as a block of
/// NUL-terminated entries ending with an empty one. Names compare without
/// regard to case, as Windows does.
std::wstring environment_block(const std::vector<std::pair<std::string, std::string>>& variables) {
  std::vector<std::wstring> entries;
  if (wchar_t* strings = GetEnvironmentStringsW()) {
    // Entries lie one after another, each with its NUL, so length plus one leads to the next; an
    // empty entry ends the block.
    for (const wchar_t* entry = strings; *entry != L'\0'; entry += wcslen(entry) + 1)
      entries.emplace_back(entry);
    FreeEnvironmentStringsW(strings);
  }
  for (const auto& [name, value] : variables) {
    std::wstring wide_name = win32::widen(name);
    // Erasing before adding leaves one entry per name, so when `variables` repeats a name, the
    // last value wins.
    std::erase_if(entries,
                  [&](const std::wstring& entry) { return same_name(name_of(entry), wide_name); });
    entries.push_back(wide_name + L"=" + win32::widen(value));
  }
  // Windows expects the block sorted by name without regard to case. Comparing names alone keeps
  // the values and the `=` out of the order.
  std::ranges::stable_sort(entries, [](const std::wstring& a, const std::wstring& b) {
    auto x = name_of(a), y = name_of(b);
    return CompareStringOrdinal(x.data(), static_cast<int>(x.size()), y.data(),
                                static_cast<int>(y.size()), TRUE) == CSTR_LESS_THAN;
  });
  std::wstring block;
  for (const auto& entry : entries) {
    block += entry;
    block += L'\0';
  }
  // This second NUL ends the block: a lone `A=1` becomes `A=1`, NUL, NUL.
  block += L'\0';
  return block;
}

/// Owns the attribute list that limits which handles a child inherits.
class InheritedHandles {
 public:
  explicit InheritedHandles(std::vector<HANDLE> handles) : handles_(std::move(handles)) {
    SIZE_T size = 0;
    // This call is expected to fail: without a list it only reports the bytes needed for one
    // attribute.
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    storage_.resize(size);
    list_ = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
    ok_ = InitializeProcThreadAttributeList(list_, 1, 0, &size) &&
          UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                    handles_.size() * sizeof(HANDLE), nullptr, nullptr);
  }
  ~InheritedHandles() {
    if (list_ != nullptr) DeleteProcThreadAttributeList(list_);
  }
  InheritedHandles(const InheritedHandles&) = delete;
  InheritedHandles& operator=(const InheritedHandles&) = delete;

  bool ok() const { return ok_; }
  LPPROC_THREAD_ATTRIBUTE_LIST list() const { return list_; }

 private:
  // The attribute list keeps a pointer to this array, not a copy, so the array must live, unmoved,
  // as long as the list.
  std::vector<HANDLE> handles_;
  std::vector<char> storage_;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
  bool ok_ = false;
};

}  // namespace

std::expected<Pipe, PlatformError> make_pipe(DWORD buffer_size) {
  Pipe pipe;
  if (!CreatePipe(pipe.read_end.out(), pipe.write_end.out(), nullptr, buffer_size)) {
    return std::unexpected(last_error("CreatePipe"));
  }
  return pipe;
}

std::expected<void, PlatformError> make_inheritable(HANDLE handle) {
  if (!SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT)) {
    return std::unexpected(last_error("SetHandleInformation"));
  }
  return {};
}

std::expected<PROCESS_INFORMATION, PlatformError> start_child(const ChildStart& child) {
  std::vector<HANDLE> inherited;
  for (HANDLE handle : child.standard) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) continue;
    // Output and error are often the same handle, which should be listed only once.
    if (std::ranges::find(inherited, handle) == inherited.end()) inherited.push_back(handle);
  }
  inherited.insert(inherited.end(), child.also_inherited.begin(), child.also_inherited.end());
  // Has to stay alive until CreateProcessW returns, since the startup structure points to its
  // list.
  InheritedHandles handles(inherited);
  if (!handles.ok()) return std::unexpected(last_error("UpdateProcThreadAttribute"));

  STARTUPINFOEXW startup{};
  // The size of the extended structure, not of the inner one, goes with
  // EXTENDED_STARTUPINFO_PRESENT below.
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = child.standard[0];
  startup.StartupInfo.hStdOutput = child.standard[1];
  startup.StartupInfo.hStdError = child.standard[2];
  startup.lpAttributeList = handles.list();

  std::wstring program = child.program.wstring();
  std::vector<std::wstring> arguments{program};
  for (const auto& argument : child.arguments) arguments.push_back(win32::widen(argument));
  std::wstring command_line = win32::build_command_line(arguments);
  std::wstring environment = environment_block(child.environment);

  PROCESS_INFORMATION process{};
  // CreateProcessW may write to the command line, so it gets the string's own mutable buffer.
  if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, !inherited.empty(),
                      CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT, environment.data(),
                      child.working_directory.empty() ? nullptr : child.working_directory.c_str(),
                      &startup.StartupInfo, &process)) {
    return std::unexpected(last_error("CreateProcessW"));
  }
  // The caller now owns the process and thread handles in here and has to close both.
  return process;
}

}  // namespace bridle::platform
