#include "io/process_list.hpp"

#include <windows.h>
#include <shlwapi.h>
#include <tlhelp32.h>

#include "io/command_line.hpp"
#include "io/handle.hpp"
#include "io/path.hpp"
#include "io/peb_reader.hpp"
#include "io/privileges.hpp"
#include "util/strings.hpp"

namespace norvane {

namespace {

// Opens the process with `access`, and with PROCESS_VM_READ as well where that
// is allowed: its command line needs it, its image path does not.
OwnedHandle open_process(DWORD id, DWORD access) {
  OwnedHandle process(OpenProcess(access | PROCESS_VM_READ, FALSE, id));
  if (!process) process.reset(OpenProcess(access, FALSE, id));
  return process;
}

// What the process behind `process` tells of itself.
void describe(void* process, ProcessInfo& info) {
  std::wstring path(32768, L'\0');
  DWORD size = static_cast<DWORD>(path.size());
  if (QueryFullProcessImageNameW(process, 0, path.data(), &size)) {
    path.resize(size);
    info.executable = path;
  }
  ProcessStrings strings = read_process_strings(process);
  if (strings.command_line) {
    for (const std::wstring& item : command_line_items(*strings.command_line)) info.command_line.push_back(to_utf8(item));
  }
  if (strings.current_folder && !strings.current_folder->empty()) info.current_folder = *strings.current_folder;
}

}  // namespace

Result<std::vector<ProcessInfo>> process_snapshot() {
  std::vector<ProcessInfo> processes;
  OwnedHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return fail(Error::io_from_last_error("cannot list the running processes"));
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  BOOL more = Process32FirstW(snapshot.get(), &entry);
  for (; more; more = Process32NextW(snapshot.get(), &entry)) {
    ProcessInfo info;
    info.id = entry.th32ProcessID;
    info.name = to_utf8(entry.szExeFile);
    OwnedHandle process = open_process(entry.th32ProcessID, PROCESS_QUERY_LIMITED_INFORMATION);
    if (process) describe(process.get(), info);
    processes.push_back(std::move(info));
  }
  // The walk ends with "no more files"; anything else cut the list short.
  if (GetLastError() != ERROR_NO_MORE_FILES)
    return fail(Error::io_from_last_error("cannot list the running processes"));
  return processes;
}

bool process_runs_program(const ProcessInfo& process, const std::filesystem::path& program) {
  // A bare process name says nothing about where its file lies.
  if (!process.executable.empty() && process_path_matches(process.executable, program)) return true;
  std::string name = ascii_lower(process.name);
  if ((name != "dotnet" && name != "dotnet.exe") || process.command_line.size() < 2) return false;
  // The .NET host's first argument is the assembly it runs.
  // A relative item resolves in the host's folder; the comparison makes the
  // result absolute.
  std::wstring item = to_utf16(process.command_line[1]);
  std::filesystem::path assembly(item);
  if (process.current_folder && PathIsRelativeW(item.c_str())) assembly = *process.current_folder / assembly;
  return process_path_matches(assembly, program);
}

Result<std::vector<FoundProcess>> processes_running_from(const std::filesystem::path& program) {
  enable_debug_privilege();
  auto processes = process_snapshot();
  if (!processes) return fail(processes.error());
  std::vector<FoundProcess> found;
  for (const ProcessInfo& listed : *processes) {
    if (!process_runs_program(listed, program)) continue;
    OwnedHandle process = open_process(listed.id, PROCESS_TERMINATE | SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION);
    if (!process) continue;
    // The id may have passed to another process since the list was taken:
    // only what the handle itself shows counts, its name too.
    ProcessInfo held;
    held.id = listed.id;
    describe(process.get(), held);
    held.name = path_to_utf8(held.executable.filename());
    if (!process_runs_program(held, program)) continue;
    found.push_back({listed.id, std::move(process)});
  }
  return found;
}

namespace {

std::wstring without_verbatim_prefix(std::wstring text) {
  if (text.starts_with(L"\\\\?\\UNC\\")) return L"\\\\" + text.substr(8);
  if (text.starts_with(L"\\\\?\\")) return text.substr(4);
  return text;
}

// Asks a path-returning function with a buffer it grows once.
template <typename Call>
std::optional<std::wstring> ask_path(Call call) {
  std::wstring buffer(MAX_PATH, L'\0');
  for (int round = 0; round < 2; ++round) {
    DWORD n = call(buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return std::nullopt;
    if (n < buffer.size()) {
      buffer.resize(n);
      return buffer;
    }
    buffer.assign(n, L'\0');
  }
  return std::nullopt;
}

}  // namespace

std::wstring comparable_path(const std::filesystem::path& path) {
  std::wstring text = without_verbatim_prefix(path.native());
  if (text.empty()) return text;
  if (auto full = ask_path([&](wchar_t* out, DWORD size) { return GetFullPathNameW(text.c_str(), size, out, nullptr); }))
    text = without_verbatim_prefix(*full);
  // Beyond MAX_PATH the lookup needs the verbatim form.
  std::wstring lookup = text.size() >= MAX_PATH && text.starts_with(L"\\\\") ? L"\\\\?\\UNC\\" + text.substr(2)
                        : text.size() >= MAX_PATH ? L"\\\\?\\" + text
                                                   : text;
  if (auto long_form = ask_path([&](wchar_t* out, DWORD size) { return GetLongPathNameW(lookup.c_str(), out, size); }))
    text = without_verbatim_prefix(*long_form);
  return text;
}

bool same_program_path(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::wstring full_a = comparable_path(a);
  std::wstring full_b = comparable_path(b);
  if (full_a.empty() || full_b.empty()) return false;
  return compare_file_names(full_a, full_b) == 0;
}

bool process_path_matches(const std::filesystem::path& candidate, const std::filesystem::path& program) {
  if (candidate.filename().empty()) return false;
  if (same_program_path(candidate, program)) return true;
  std::filesystem::path with_exe = candidate;
  with_exe.replace_extension(L"exe");
  return same_program_path(with_exe, program);
}

}  // namespace norvane
