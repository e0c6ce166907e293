// Starting programs through the Windows shell, elevated or not, and waiting
// for them with their result file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "error.hpp"
#include "io/handle.hpp"
#include "io/process_result_pipe.hpp"

namespace norvane {

struct RunningProcess {
  std::uint32_t process_id = 0;
  OwnedHandle process;
  bool elevated = false;  // started with the verb "runas"
  OwnedHandle elevation_guard;  // held while that elevation is in progress
};

struct ProcessResult {
  std::uint32_t exit_code = 0;
  ResultMap results;
  // False for a child of this executable that ended without its completion
  // record; its "err" then says so.
  bool finished = true;
};

// The longest command line Windows starts, without its terminating NUL.
inline constexpr std::size_t command_line_limit = 32766;
// An InvalidInput IO error naming the program and the line's length when the
// command line of `program` with `arguments` is longer.
VoidResult check_command_line(const std::filesystem::path& program, std::wstring_view arguments);

// Writes the trace line "Starting <note> <program> <arguments>" (secrets
// masked) and starts the program with ShellExecuteExW; a line too long to
// start whole is refused. In an elevated process the program starts in the
// system folder.
Result<RunningProcess> start_process(const std::filesystem::path& program, std::string_view arguments, bool elevate,
                                     bool show);
// Starts, waits without time-out, reads the exit code and the result file.
Result<ProcessResult> run_and_wait(const std::filesystem::path& program, std::string_view arguments, bool elevate,
                                   bool show);
Result<ProcessResult> run_command_and_wait(const std::filesystem::path& program, std::string_view arguments,
                                           bool elevate, bool show);
// Runs a program that an unprivileged user can change (it lies in the user's
// own folders, or the user's registry names it) and waits: in an elevated
// process with the user's limited token, never with the administrator's.
Result<ProcessResult> run_as_user_and_wait(const std::filesystem::path& program, std::string_view arguments,
                                           bool show);
// This executable, shown. The completion record is taken out of the results;
// a child that ended without it is not `finished` and gets an "err" naming
// the early end.
Result<ProcessResult> run_self(std::string_view arguments, bool elevate);
// That check on a result already read.
void check_worker_finished(ProcessResult& result);
// The IO error of a worker that ended before it finished.
Error unfinished_worker_error(std::uint32_t exit_code);

struct DotnetCommand {
  std::filesystem::path program;
  std::string arguments;
};
// How a .NET component starts: its own executable on AMD64, else the .NET
// host with the component's dll.
DotnetCommand dotnet_command(const std::filesystem::path& component, std::string_view arguments);
DotnetCommand dotnet_command_for(const std::filesystem::path& component, std::string_view arguments,
                                 bool amd64, const std::filesystem::path& dotnet_host);
// Without elevate the component runs as the user (`run_as_user_and_wait`): it
// then belongs to a per-user installation.
Result<ProcessResult> run_dotnet_uninstall(const std::filesystem::path& component, bool elevate);

// The argument text as a trace line may show it: the values of --password and
// --create-with-token replaced by asterisks; "¿¿¿" when it is not UTF-8.
std::string masked_arguments(std::string_view arguments);
// The trace line of a start, without its line feed.
std::string start_trace_line(std::string_view note, const std::filesystem::path& program, std::string_view arguments);

}  // namespace norvane
