// The running processes, and which of them execute a given program.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "error.hpp"
#include "io/handle.hpp"

namespace norvane {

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
// A process found executing a program, held open from the moment it was seen
// executing it: once a process ends its id may pass to the next one started,
// a handle never does.
struct FoundProcess {
  std::uint32_t id = 0;
  OwnedHandle handle;  // may terminate it and wait for it
};
// The running processes that execute `program` (tries SeDebugPrivilege first
// so that other users' processes are seen). Each is checked again through its
// own handle, so that a process that ended after the list was taken is not
// confused with a newer one given its id; one that cannot be opened to be
// ended is left out.
Result<std::vector<FoundProcess>> processes_running_from(const std::filesystem::path& program);

// The full path as Windows resolves it: absolute, without the "\\?\" prefix,
// short (8.3) components expanded where the file exists.
std::wstring comparable_path(const std::filesystem::path& path);
// The same full path, ignoring case as the file system does.
bool same_program_path(const std::filesystem::path& a, const std::filesystem::path& b);
// The candidate names the program, or does with its extension made "exe" (the
// assembly of a .NET component). A file of the same name elsewhere is another
// program.
bool process_path_matches(const std::filesystem::path& candidate, const std::filesystem::path& program);

}  // namespace norvane
