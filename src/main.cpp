// The process entry: run_setup, then its outcome as exit code, standard
// error and the parent's result file.
#include <windows.h>

#include "arguments.hpp"
#include "error.hpp"
#include "io/command_line.hpp"
#include "io/console.hpp"
#include "io/elevation.hpp"
#include "io/path.hpp"
#include "io/process.hpp"
#include "io/process_result_pipe.hpp"
#include "io/system_library.hpp"
#include "localization/localization.hpp"
#include "roles/roles.hpp"
#include "util/strings.hpp"

namespace norvane {
namespace {

// How run_setup ended when it did not fail: the exit code (0, or the code of
// the elevated child that a restart waited for).
using SetupOutcome = Result<std::uint32_t>;

Error as_io_error(Error error) {
  if (error.kind() == Error::Kind::IO) return error;
  return Error::io(IoKind::Other, error.debug());
}

// Runs this executable again elevated with the same arguments and ends as
// the child did: with its exit code, its "err" passed on to our own parent
// (Windows starts an Uninstall entry's command without elevation, so a failed
// removal must not read as a success).
SetupOutcome run_elevated_restart(const std::vector<std::wstring>& args) {
  std::vector<std::string> quoted;
  for (const std::wstring& arg : args) quoted.push_back(quote_argument(to_utf8(arg)));
  auto child = run_self(join(quoted, " "), true);
  if (!child) return fail(as_io_error(child.error()));
  if (!child->finished) return fail(unfinished_worker_error(child->exit_code));
  if (auto err = get_result_value(child->results, "err")) {
    write_process_result("err", *err);
    if (child->exit_code != 0) write_stderr("Error: " + *err + "\n");
  }
  return child->exit_code;
}

SetupOutcome run_setup() {
  const Localization texts = ui_texts();

  std::vector<std::wstring> items = command_line_items(GetCommandLineW());
  std::vector<std::wstring> args;
  if (items.size() > 1) args.assign(items.begin() + 1, items.end());
  auto arguments = parse_arguments(args);
  // A command line that cannot be read ends the run silently.
  if (!arguments) return 0u;
  auto exe = current_exe();
  if (!exe) return 0u;
  auto file_name = to_utf8_strict(exe->filename().native());
  if (!file_name) fatal("The executable's file name is not valid Unicode");
  apply_file_name_rules(*arguments, *file_name);

  VoidResult outcome;
  switch (choose_role(*arguments, is_elevated)) {
    case Role::SilentInstallation: outcome = run_silent_installation(*arguments, texts); break;
    case Role::InteractiveSetup: outcome = run_interactive_setup(*arguments, texts); break;
    case Role::Worker:
      outcome = arguments->silent ? run_worker(*arguments, texts) : run_progress_worker(*arguments, texts);
      break;
    case Role::ElevatedRestart: return run_elevated_restart(args);
  }
  if (!outcome) return fail(outcome.error());
  return 0u;
}

std::uint32_t finish(const SetupOutcome& outcome) {
  std::uint32_t code = 1;
  if (outcome) {
    code = *outcome;
  } else {
    std::string text = outcome.error().debug();
    // The result line first, then standard error.
    write_process_result("err", text);
    write_stderr("Error: " + text + "\n");
  }
  // Last: the parent counts a run without it as one that died.
  write_process_result(finished_result_name, std::to_string(code));
  return code;
}

}  // namespace
}  // namespace norvane

int wmain() {
  // Before anything loads a library: none may come from beside setup.exe.
  norvane::restrict_dll_search();
  // HTTPS goes through WinHTTP, whose TLS (Schannel, the system's trust
  // roots) needs no provider installed by the process.
  return static_cast<int>(norvane::finish(norvane::run_setup()));
}
