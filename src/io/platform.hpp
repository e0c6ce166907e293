// Answers from Windows that no single step owns: elevation, the native
// machine, special folders, the .NET host, processes running a program.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error.hpp"

struct HINSTANCE__;

namespace norvane {

// The native machine; the order keys the prerequisite installers.
enum class Architecture : std::uint8_t { X86, Amd64, Arm64 };
std::string_view architecture_name(Architecture architecture);  // "x86", "AMD64", "ARM64"

// Computed once per process; any failure reads as not elevated.
bool is_elevated();
// Computed once per process.
Architecture native_machine();
// The machine from IsWow64Process2's native machine value; nothing for an
// unknown one.
std::optional<Architecture> architecture_of_image_machine(std::uint16_t machine);

// The kernel module, loaded from the system folders.
Result<HINSTANCE__*> load_kernel32();

// Ends the process when Windows does not know the folder.
std::filesystem::path special_folder_path(int csidl);
inline constexpr int csidl_program_files = 0x26;
inline constexpr int csidl_local_appdata = 0x1c;
inline constexpr int csidl_common_appdata = 0x23;
inline constexpr int csidl_common_programs = 0x17;
inline constexpr int csidl_programs = 0x02;
// The 64-bit program files folder (ProgramW6432 when set).
std::filesystem::path program_files_dir();
std::filesystem::path dotnet_exe_path();

// What the process list tells of one process.
struct ProcessInfo {
  std::uint32_t id = 0;
  std::filesystem::path executable;        // empty when it cannot be read
  std::string name;                        // e.g. "agent.exe"
  std::vector<std::string> command_line;   // its items; empty when unknown
  std::optional<std::filesystem::path> current_folder;
};
// An `IO` error when the list cannot be taken: "no processes" would be a lie.
Result<std::vector<ProcessInfo>> process_snapshot();
// True when the process executes `program`, directly or as the assembly that a
// dotnet host runs. A process whose executable path is unknown never matches.
bool process_runs_program(const ProcessInfo& process, const std::filesystem::path& program);
// Ids of the running processes that execute `program` (tries SeDebugPrivilege
// first so that other users' processes are seen).
Result<std::vector<std::uint32_t>> processes_running_from(const std::filesystem::path& program);

// The full path as Windows resolves it: absolute, without the "\\?\" prefix,
// short (8.3) components expanded where the file exists.
std::wstring comparable_path(const std::filesystem::path& path);
// The same full path, ignoring case as the file system does.
bool same_program_path(const std::filesystem::path& a, const std::filesystem::path& b);
// The candidate names the program, or does with its extension made "exe" (the
// assembly of a .NET component). A file of the same name elsewhere is another
// program.
bool process_path_matches(const std::filesystem::path& candidate, const std::filesystem::path& program);

struct SplitCommandLine {
  std::string program;
  std::string arguments;  // keeps the blank after a quoted program
  bool operator==(const SplitCommandLine&) const = default;
};
SplitCommandLine split_command_line(std::string_view command_line);

// Command-line items as Windows reads them (CommandLineToArgvW).
std::vector<std::wstring> command_line_items(std::wstring_view command_line);

}  // namespace norvane
