#include "io/elevation.hpp"
#include "io/platform.hpp"
#include "io/process.hpp"

#include <windows.h>
#include <shellapi.h>

#include "io/console.hpp"
#include "io/path.hpp"
#include "io/special_folders.hpp"
#include "util/strings.hpp"

namespace norvane {

namespace {

// The options whose value is a secret in a traced command line.
constexpr std::string_view secret_options[] = {"--password", "--create-with-token"};
constexpr std::string_view secret_mask = "********";

struct Token {
  std::size_t begin;
  std::size_t end;
  std::string value;  // as the child reads it
};

// Splits as Windows does: blanks and tabs outside quotes end an argument; a
// backslash run before a quote escapes it when odd.
std::vector<Token> tokenize(std::string_view text) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i >= text.size()) break;
    Token token{i, i, {}};
    bool quoted = false;
    while (i < text.size()) {
      char c = text[i];
      if (c == '\\') {
        std::size_t run = 0;
        while (i < text.size() && text[i] == '\\') ++run, ++i;
        if (i < text.size() && text[i] == '"') {
          token.value.append(run / 2, '\\');
          if (run % 2) {
            token.value += '"';
            ++i;
          }
        } else {
          token.value.append(run, '\\');
        }
        continue;
      }
      if (c == '"') {
        quoted = !quoted;
        ++i;
        continue;
      }
      if (!quoted && (c == ' ' || c == '\t')) break;
      token.value += c;
      ++i;
    }
    token.end = i;
    tokens.push_back(std::move(token));
  }
  return tokens;
}

}  // namespace

std::string masked_arguments(std::string_view arguments) {
  if (!is_valid_utf8(arguments)) return "¿¿¿";
  std::vector<Token> tokens = tokenize(arguments);
  std::string out;
  std::size_t copied = 0;
  bool mask_next = false;
  for (const Token& token : tokens) {
    std::optional<std::string> replacement;
    if (mask_next) {
      replacement = std::string(secret_mask);
      mask_next = false;
    } else {
      for (std::string_view option : secret_options) {
        if (token.value == option) {
          mask_next = true;  // "--password secret"
        } else if (token.value.size() > option.size() + 1 && token.value.starts_with(option) &&
                   token.value[option.size()] == '=') {
          replacement = std::string(option) + "=" + std::string(secret_mask);
        }
      }
    }
    if (replacement) {
      out.append(arguments.substr(copied, token.begin - copied));
      out += *replacement;
      copied = token.end;
    }
  }
  out.append(arguments.substr(copied));
  return out;
}

VoidResult check_command_line(const std::filesystem::path& program, std::wstring_view arguments) {
  // What the shell and CreateProcess build: the quoted program, a blank and
  // the arguments.
  const std::size_t length = program.native().size() + 3 + arguments.size();
  if (length <= command_line_limit) return {};
  return fail(Error::io(IoKind::InvalidInput, "the command line of " + path_to_utf8(program) + " is " +
                                                  std::to_string(length) + " characters long; Windows starts none over " +
                                                  std::to_string(command_line_limit)));
}

std::string start_trace_line(std::string_view note, const std::filesystem::path& program, std::string_view arguments) {
  std::string line = "Starting ";
  line += note;
  line += ' ';
  line += path_to_utf8(program);
  line += ' ';
  line += masked_arguments(arguments);
  return line;
}

namespace {

// `keep_folder`: the child keeps this process's current directory.
Result<RunningProcess> shell_start(const std::filesystem::path& program, std::string_view arguments, bool elevate,
                                   bool show, bool keep_folder) {
  std::string_view note;
  bool runas = false;
  if (elevate) {
    if (is_elevated()) {
      note = "(already elevated)";
    } else {
      note = "(and elevating)";
      runas = true;
    }
  }
  trace(start_trace_line(note, program, arguments));

  const std::wstring& file = program.native();
  if (file.find(L'\0') != std::wstring::npos) fatal("NUL inside a program path");
  auto parameters = to_wide_string(arguments);
  if (!parameters) fatal("NUL inside an argument text");
  // Cut short, the line would run the program with other arguments (Wine's
  // shell cuts it): it is not started at all.
  if (auto checked = check_command_line(program, *parameters); !checked) return fail(checked.error());
  // The current directory is the user's choice: an elevated process's
  // children, which search it for libraries, start in the system folder.
  const std::wstring folder = keep_folder || !is_elevated() ? std::wstring() : system_dir().native();

  OwnedHandle guard;
  if (runas) {
    // Asking twice would prompt the user again for an elevation that failed.
    if (elevation_semaphore_present()) return fail(insufficient_privileges_error());
    guard = create_elevation_semaphore();
  }

  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  // No error box of the shell's own: the failure is returned and reported.
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  info.hwnd = nullptr;
  info.lpVerb = runas ? L"runas" : nullptr;
  info.lpFile = file.c_str();
  info.lpParameters = parameters->c_str();
  info.lpDirectory = folder.empty() ? nullptr : folder.c_str();
  info.nShow = show ? SW_SHOW : SW_HIDE;
  if (!ShellExecuteExW(&info)) return fail(Error::io_from_last_error("ShellExecuteExW " + path_to_utf8(program)));
  if (!info.hProcess) return fail(Error::io(IoKind::Other, "ShellExecuteExW gave no process: " + path_to_utf8(program)));

  RunningProcess running;
  running.process_id = GetProcessId(info.hProcess);
  running.process.reset(info.hProcess);
  running.elevated = runas;
  running.elevation_guard = std::move(guard);
  return running;
}

Result<ProcessResult> run_waiting(const std::filesystem::path& program, std::string_view arguments, bool elevate,
                                  bool show, bool keep_folder = false) {
  ProcessResultPipe pipe = create_process_result_pipe();
  auto running = shell_start(program, arguments, elevate, show, keep_folder);
  if (!running) return fail(running.error());
  WaitForSingleObject(running->process.get(), INFINITE);
  DWORD code = 0;
  if (!GetExitCodeProcess(running->process.get(), &code)) code = 0;
  running->process.reset();
  ProcessResult result{code, read_process_result(pipe.path())};
  // The elevation counts as in progress until the child's result is read.
  running->elevation_guard.reset();
  return result;
}

}  // namespace

Result<RunningProcess> start_process(const std::filesystem::path& program, std::string_view arguments, bool elevate,
                                     bool show) {
  return shell_start(program, arguments, elevate, show, false);
}

Result<ProcessResult> run_and_wait(const std::filesystem::path& program, std::string_view arguments, bool elevate,
                                   bool show) {
  return run_waiting(program, arguments, elevate, show);
}

Result<ProcessResult> run_command_and_wait(const std::filesystem::path& program, std::string_view arguments,
                                           bool elevate, bool show) {
  return run_waiting(program, arguments, elevate, show);
}

namespace {

Error token_error(const char* what) { return Error::io_from_last_error(std::string("no limited token: ") + what); }

// The limited half of a split (UAC) token. Without SeTcbPrivilege Windows
// hands it out for identification only, and no program starts with it.
OwnedHandle linked_token(HANDLE own) {
  TOKEN_LINKED_TOKEN linked{};
  DWORD size = 0;
  if (!GetTokenInformation(own, TokenLinkedToken, &linked, sizeof linked, &size)) return {};
  OwnedHandle held(linked.LinkedToken);
  HANDLE primary = nullptr;
  if (!DuplicateTokenEx(held.get(), TOKEN_ALL_ACCESS, nullptr, SecurityImpersonation, TokenPrimary, &primary)) return {};
  return OwnedHandle(primary);
}

// This token without the administrator: the Administrators group for
// denying only, no privileges, the medium integrity level. A restricted form
// of the caller's own token may start a program without further rights.
Result<OwnedHandle> restricted_token(HANDLE own) {
  BYTE admins[SECURITY_MAX_SID_SIZE];
  DWORD admins_size = sizeof admins;
  if (!CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, admins, &admins_size))
    return fail(token_error("CreateWellKnownSid"));
  SID_AND_ATTRIBUTES deny{admins, 0};
  HANDLE restricted_raw = nullptr;
  if (!CreateRestrictedToken(own, DISABLE_MAX_PRIVILEGE, 1, &deny, 0, nullptr, 0, nullptr, &restricted_raw))
    return fail(token_error("CreateRestrictedToken"));
  OwnedHandle restricted(restricted_raw);
  BYTE medium[SECURITY_MAX_SID_SIZE];
  DWORD medium_size = sizeof medium;
  if (!CreateWellKnownSid(WinMediumLabelSid, nullptr, medium, &medium_size))
    return fail(token_error("CreateWellKnownSid"));
  TOKEN_MANDATORY_LABEL label{{medium, SE_GROUP_INTEGRITY}};
  if (!SetTokenInformation(restricted.get(), TokenIntegrityLevel, &label, sizeof label + GetLengthSid(medium)))
    return fail(token_error("SetTokenInformation"));
  return restricted;
}

// Started in this elevated process as the same user without the
// administrator's rights: with the linked token where it can start a program,
// otherwise with the restricted form of this token. Never with this token.
Result<OwnedHandle> start_as_user(const std::filesystem::path& program, std::string_view arguments, bool show) {
  trace(start_trace_line("(as the user)", program, arguments));
  if (program.native().find(L'\0') != std::wstring::npos) fatal("NUL inside a program path");
  auto parameters = to_wide_string(arguments);
  if (!parameters) fatal("NUL inside an argument text");
  HANDLE own_raw = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ALL_ACCESS, &own_raw)) return fail(token_error("OpenProcessToken"));
  OwnedHandle own(own_raw);

  if (auto checked = check_command_line(program, *parameters); !checked) return fail(checked.error());
  // As the shell would: the program quoted, then the argument text.
  std::wstring line = L"\"" + program.native() + L"\" " + *parameters;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = show ? SW_SHOW : SW_HIDE;
  auto start_with = [&](HANDLE token) -> Result<OwnedHandle> {
    std::wstring text = line;  // CreateProcessAsUserW may write into it
    PROCESS_INFORMATION started{};
    if (!CreateProcessAsUserW(token, nullptr, text.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
                              nullptr, nullptr, &startup, &started))
      return fail(Error::io_from_last_error("CreateProcessAsUserW " + path_to_utf8(program)));
    CloseHandle(started.hThread);
    return OwnedHandle(started.hProcess);
  };
  if (OwnedHandle linked = linked_token(own.get())) {
    if (auto started = start_with(linked.get())) return started;
  }
  auto restricted = restricted_token(own.get());
  if (!restricted) return fail(restricted.error());
  return start_with(restricted->get());
}

}  // namespace

Result<ProcessResult> run_as_user_and_wait(const std::filesystem::path& program, std::string_view arguments,
                                           bool show) {
  if (!is_elevated()) return run_waiting(program, arguments, false, show);
  ProcessResultPipe pipe = create_process_result_pipe();
  auto process = start_as_user(program, arguments, show);
  if (!process) return fail(process.error());
  WaitForSingleObject(process->get(), INFINITE);
  DWORD code = 0;
  if (!GetExitCodeProcess(process->get(), &code)) code = 0;
  process->reset();
  return ProcessResult{code, read_process_result(pipe.path())};
}

Error unfinished_worker_error(std::uint32_t exit_code) {
  return Error::io(IoKind::Other,
                   "the worker ended before it finished (exit code " + std::to_string(exit_code) + ")");
}

void check_worker_finished(ProcessResult& result) {
  auto record = result.results.find(std::string(finished_result_name));
  if (record != result.results.end()) {
    result.results.erase(record);
    result.finished = true;
    return;
  }
  result.finished = false;
  insert_result_value(result.results, "err", unfinished_worker_error(result.exit_code).debug());
}

Result<ProcessResult> run_self(std::string_view arguments, bool elevate) {
  auto self = current_exe();
  if (!self) return fail(self.error());
  // A worker of this executable reads a relative --source against the
  // current directory, and searches it for nothing else.
  auto result = run_waiting(*self, arguments, elevate, true, true);
  if (result) check_worker_finished(*result);
  return result;
}

DotnetCommand dotnet_command_for(const std::filesystem::path& component, std::string_view arguments, bool amd64,
                                 const std::filesystem::path& dotnet_host) {
  if (amd64) return {component, std::string(arguments)};
  std::filesystem::path dll = component;
  dll.replace_extension(L"dll");
  std::string text = path_to_utf8(dll);
  if (text.find(' ') != std::string::npos) text = "\"" + text + "\"";
  if (!arguments.empty()) {
    text += ' ';
    text += arguments;
  }
  return {dotnet_host, std::move(text)};
}

DotnetCommand dotnet_command(const std::filesystem::path& component, std::string_view arguments) {
  bool amd64 = native_machine() == Architecture::Amd64;
  return dotnet_command_for(component, arguments, amd64, amd64 ? std::filesystem::path() : dotnet_exe_path());
}

Result<ProcessResult> run_dotnet_uninstall(const std::filesystem::path& component, bool elevate) {
  DotnetCommand command = dotnet_command(component, "--uninstall");
  if (!elevate) return run_as_user_and_wait(command.program, command.arguments, false);
  return run_and_wait(command.program, command.arguments, elevate, false);
}

}  // namespace norvane
