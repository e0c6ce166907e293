#include "io/platform.hpp"

#include <windows.h>
#include <shellapi.h>
#include <shlwapi.h>
#include <shlobj.h>
#include <tlhelp32.h>
#include <winternl.h>

#include "io/console.hpp"
#include "io/handle.hpp"
#include "io/path.hpp"
#include "util/strings.hpp"

namespace norvane {

std::string_view architecture_name(Architecture architecture) {
  switch (architecture) {
    case Architecture::X86: return "x86";
    case Architecture::Amd64: return "AMD64";
    case Architecture::Arm64: return "ARM64";
  }
  return "x86";
}

namespace {

bool query_elevation() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  OwnedHandle owned(token);
  TOKEN_ELEVATION elevation{};
  DWORD size = 0;
  if (!GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size)) return false;
  return elevation.TokenIsElevated != 0;
}

std::string machine_text(USHORT machine) { return "IMAGE_FILE_MACHINE(" + std::to_string(machine) + ")"; }

HMODULE kernel32_or_end() {
  auto module = load_kernel32();
  if (!module) fatal("LoadLibraryExA failed (where did kernel32 go? Where did it go?");
  return *module;
}

Architecture query_native_machine() {
  HMODULE kernel32 = kernel32_or_end();
  using IsWow64Process2Fn = BOOL(WINAPI*)(HANDLE, USHORT*, USHORT*);
  auto is_wow64_process2 =
      reinterpret_cast<IsWow64Process2Fn>(reinterpret_cast<void*>(GetProcAddress(kernel32, "IsWow64Process2")));
  if (is_wow64_process2) {
    USHORT process = 0;
    USHORT native = 0;
    is_wow64_process2(GetCurrentProcess(), &process, &native);
    trace("Process machine: " + machine_text(process) + ", native machine: " + machine_text(native));
    auto architecture = architecture_of_image_machine(native);
    if (!architecture) fatal("Unknown native machine");
    return *architecture;
  }
  BOOL wow64 = FALSE;
  if (!IsWow64Process(GetCurrentProcess(), &wow64)) wow64 = FALSE;
  return wow64 ? Architecture::Amd64 : Architecture::X86;
}

}  // namespace

bool is_elevated() {
  static const bool elevated = query_elevation();
  return elevated;
}

Architecture native_machine() {
  static const Architecture machine = query_native_machine();
  return machine;
}

std::optional<Architecture> architecture_of_image_machine(std::uint16_t machine) {
  switch (machine) {
    case 0x014C: return Architecture::X86;
    case 0x8664: return Architecture::Amd64;
    case 0xAA64: return Architecture::Arm64;
    default: return std::nullopt;
  }
}

Result<HINSTANCE__*> load_kernel32() {
  HMODULE module = LoadLibraryExA("kernel32", nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
  if (!module) return fail(Error::io_from_last_error("LoadLibraryExA kernel32"));
  return module;
}

std::filesystem::path special_folder_path(int csidl) {
  wchar_t buffer[MAX_PATH] = {};
  if (!SHGetSpecialFolderPathW(nullptr, buffer, csidl, FALSE)) {
    fatal("Directory with CSIDL " + std::to_string(csidl) + " not found");
  }
  return std::filesystem::path(std::wstring(buffer));
}

std::filesystem::path program_files_dir() {
  if (auto value = get_environment_variable(L"ProgramW6432")) return std::filesystem::path(*value);
  return special_folder_path(csidl_program_files);
}

std::filesystem::path dotnet_exe_path() { return program_files_dir() / L"dotnet" / L"dotnet.exe"; }

std::vector<std::wstring> command_line_items(std::wstring_view command_line) {
  std::vector<std::wstring> items;
  if (command_line.empty()) return items;
  std::wstring text(command_line);
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(text.c_str(), &count);
  if (!argv) return items;
  for (int i = 0; i < count; ++i) items.emplace_back(argv[i]);
  LocalFree(argv);
  return items;
}

namespace {

// Another process's command line and current folder live in its PEB. The
// reader and the target may differ in bitness (a 32-bit setup on 64-bit
// Windows), so the layout and the way to read its memory are chosen per
// target.
struct RemoteStrings {
  std::optional<std::wstring> command_line;
  std::optional<std::wstring> current_folder;
};

using NtQueryInformationProcessFn = LONG(NTAPI*)(HANDLE, ULONG, PVOID, ULONG, PULONG);
using NtWow64ReadVirtualMemory64Fn = LONG(NTAPI*)(HANDLE, ULONGLONG, PVOID, ULONGLONG, PULONGLONG);

struct PebLayout {
  unsigned pointer_size;
  ULONGLONG parameters_offset;      // PEB.ProcessParameters
  ULONGLONG current_folder_offset;  // RTL_USER_PROCESS_PARAMETERS.CurrentDirectory.DosPath
  ULONGLONG command_line_offset;    // RTL_USER_PROCESS_PARAMETERS.CommandLine
};
constexpr PebLayout layout64{8, 0x20, 0x38, 0x70};
constexpr PebLayout layout32{4, 0x10, 0x24, 0x40};

class RemoteMemory {
 public:
  RemoteMemory(HANDLE process, NtWow64ReadVirtualMemory64Fn read64) : process_(process), read64_(read64) {}

  bool read(ULONGLONG address, void* into, std::size_t size) const {
    if (read64_) {
      ULONGLONG done = 0;
      return read64_(process_, address, into, size, &done) >= 0 && done == size;
    }
    if (address > static_cast<ULONGLONG>(static_cast<std::uintptr_t>(-1))) return false;
    SIZE_T done = 0;
    return ReadProcessMemory(process_, reinterpret_cast<LPCVOID>(static_cast<std::uintptr_t>(address)), into, size,
                             &done) &&
           done == size;
  }

  std::optional<ULONGLONG> pointer(ULONGLONG address, unsigned size) const {
    if (size == 8) {
      std::uint64_t value = 0;
      if (!read(address, &value, 8)) return std::nullopt;
      return value;
    }
    std::uint32_t value = 0;
    if (!read(address, &value, 4)) return std::nullopt;
    return value;
  }

  // A UNICODE_STRING: two lengths, then the buffer pointer (aligned).
  std::optional<std::wstring> unicode_string(ULONGLONG address, unsigned pointer_size) const {
    std::uint16_t length = 0;
    if (!read(address, &length, 2)) return std::nullopt;
    auto buffer = pointer(address + pointer_size, pointer_size);
    if (!buffer) return std::nullopt;
    std::wstring text(length / 2, L'\0');
    if (length != 0 && !read(*buffer, text.data(), length)) return std::nullopt;
    return text;
  }

 private:
  HANDLE process_;
  NtWow64ReadVirtualMemory64Fn read64_;
};

RemoteStrings read_peb_strings(HANDLE process) {
  RemoteStrings out;
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  if (!ntdll) return out;
  auto query = reinterpret_cast<NtQueryInformationProcessFn>(
      reinterpret_cast<void*>(GetProcAddress(ntdll, "NtQueryInformationProcess")));
  if (!query) return out;

  BOOL self_wow64 = FALSE;
  BOOL target_wow64 = FALSE;
  IsWow64Process(GetCurrentProcess(), &self_wow64);
  IsWow64Process(process, &target_wow64);

  std::optional<ULONGLONG> peb;
  PebLayout layout = sizeof(void*) == 8 ? layout64 : layout32;
  NtWow64ReadVirtualMemory64Fn read64 = nullptr;
  if (sizeof(void*) == 8 && target_wow64) {
    // A 32-bit target seen from 64 bits: its own 32-bit PEB.
    ULONG_PTR peb32 = 0;
    if (query(process, 26 /* ProcessWow64Information */, &peb32, sizeof peb32, nullptr) >= 0 && peb32) peb = peb32;
    layout = layout32;
  } else if (sizeof(void*) == 4 && self_wow64 && !target_wow64) {
    // A 64-bit target seen from a 32-bit process on 64-bit Windows.
    using Query64Fn = LONG(NTAPI*)(HANDLE, ULONG, PVOID, ULONG, PULONG);
    auto query64 = reinterpret_cast<Query64Fn>(
        reinterpret_cast<void*>(GetProcAddress(ntdll, "NtWow64QueryInformationProcess64")));
    read64 = reinterpret_cast<NtWow64ReadVirtualMemory64Fn>(
        reinterpret_cast<void*>(GetProcAddress(ntdll, "NtWow64ReadVirtualMemory64")));
    struct {
      ULONGLONG exit_status, peb, affinity, priority, pid, parent;
    } info64{};
    if (query64 && read64 && query64(process, ProcessBasicInformation, &info64, sizeof info64, nullptr) >= 0) {
      peb = info64.peb;
    }
    layout = layout64;
  } else {
    PROCESS_BASIC_INFORMATION info{};
    if (query(process, ProcessBasicInformation, &info, sizeof info, nullptr) >= 0 && info.PebBaseAddress) {
      peb = reinterpret_cast<std::uintptr_t>(info.PebBaseAddress);
    }
  }
  if (!peb) return out;
  RemoteMemory memory(process, read64);
  auto parameters = memory.pointer(*peb + layout.parameters_offset, layout.pointer_size);
  if (!parameters || *parameters == 0) return out;
  out.command_line = memory.unicode_string(*parameters + layout.command_line_offset, layout.pointer_size);
  out.current_folder = memory.unicode_string(*parameters + layout.current_folder_offset, layout.pointer_size);
  return out;
}

void enable_debug_privilege() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
    trace("Can’t OpenProcessToken");
    return;
  }
  OwnedHandle owned(token);
  TOKEN_PRIVILEGES privileges{};
  if (!LookupPrivilegeValueW(nullptr, L"SeDebugPrivilege", &privileges.Privileges[0].Luid)) {
    trace("Can’t LookupPrivilegeValueW");
    return;
  }
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  if (!AdjustTokenPrivileges(token, FALSE, &privileges, sizeof privileges, nullptr, nullptr)) {
    trace("Can’t AdjustTokenPrivileges");
    return;
  }
  trace("AdjustTokenPrivileges OK");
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
    OwnedHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_VM_READ, FALSE, entry.th32ProcessID));
    if (!process) process.reset(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID));
    if (process) {
      std::wstring path(32768, L'\0');
      DWORD size = static_cast<DWORD>(path.size());
      if (QueryFullProcessImageNameW(process.get(), 0, path.data(), &size)) {
        path.resize(size);
        info.executable = path;
      }
      RemoteStrings strings = read_peb_strings(process.get());
      if (strings.command_line) {
        for (const std::wstring& item : command_line_items(*strings.command_line)) info.command_line.push_back(to_utf8(item));
      }
      if (strings.current_folder && !strings.current_folder->empty()) info.current_folder = *strings.current_folder;
    }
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

Result<std::vector<std::uint32_t>> processes_running_from(const std::filesystem::path& program) {
  enable_debug_privilege();
  auto processes = process_snapshot();
  if (!processes) return fail(processes.error());
  std::vector<std::uint32_t> ids;
  for (const ProcessInfo& process : *processes) {
    if (process_runs_program(process, program)) ids.push_back(process.id);
  }
  return ids;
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
  return CompareStringOrdinal(full_a.c_str(), static_cast<int>(full_a.size()), full_b.c_str(),
                              static_cast<int>(full_b.size()), TRUE) == CSTR_EQUAL;
}

bool process_path_matches(const std::filesystem::path& candidate, const std::filesystem::path& program) {
  if (candidate.filename().empty()) return false;
  if (same_program_path(candidate, program)) return true;
  std::filesystem::path with_exe = candidate;
  with_exe.replace_extension(L"exe");
  return same_program_path(with_exe, program);
}

SplitCommandLine split_command_line(std::string_view command_line) {
  if (command_line.empty()) return {};
  if (command_line.front() == '"') {
    std::size_t close = command_line.find('"', 1);
    if (close == std::string_view::npos) return {std::string(command_line), {}};
    return {std::string(command_line.substr(1, close - 1)), std::string(command_line.substr(close + 1))};
  }
  std::size_t blank = command_line.find(' ');
  if (blank == std::string_view::npos) return {std::string(command_line), {}};
  return {std::string(command_line.substr(0, blank)), std::string(command_line.substr(blank + 1))};
}

}  // namespace norvane
