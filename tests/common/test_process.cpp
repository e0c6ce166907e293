/*
 * Starts test programs with standard output and error redirected into files inside a private
 * temporary folder, optionally under the linked token of this process. Started owns the process
 * handle and both file handles: its constructor opens the files as inheritable handles and hands
 * them to the child as its standard handles. The destructor waits for the child and closes every
 * handle before the TempDir member, declared first and so destroyed last, removes the folder.
 * output() can be read while the child runs; finish() waits and collects the exit code and both
 * files, and run_program is the one-shot form.
 */
#include "test_process.hpp"

#include <windows.h>

#include <tlhelp32.h>

#include <stdexcept>

namespace test_common {

namespace {

HANDLE inheritable_file(const std::filesystem::path& path) {
  // Inheritable, so CreateProcess with handle inheritance passes it on; the wide sharing lets the
  // test read the file while the child writes it.
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  return CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &sa,
                     CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

HANDLE limited_token() {
  HANDLE self = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_DUPLICATE, &self)) throw std::runtime_error("token");
  TOKEN_LINKED_TOKEN linked{};
  DWORD size = 0;
  // The linked token of an elevated token is its non-elevated counterpart, returned as an
  // impersonation token.
  BOOL ok = GetTokenInformation(self, TokenLinkedToken, &linked, sizeof linked, &size);
  CloseHandle(self);
  if (!ok) throw std::runtime_error("TokenLinkedToken");
  HANDLE primary = nullptr;
  // CreateProcessAsUserW needs a primary token, hence the duplicate; every failure throws instead
  // of starting an elevated child.
  ok = DuplicateTokenEx(linked.LinkedToken, TOKEN_ALL_ACCESS, nullptr, SecurityImpersonation, TokenPrimary, &primary);
  CloseHandle(linked.LinkedToken);
  if (!ok) throw std::runtime_error("DuplicateTokenEx");
  return primary;
}

std::wstring wide(const std::string& text) {
  // A zero length makes MultiByteToWideChar fail, so empty text returns early.
  if (text.empty()) return {};
  // The first call only measures the UTF-16 length, the second fills the buffer of that size.
  int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
  return out;
}

}  // namespace

Started::Started(const std::wstring& command_line, bool limited) {
  out_ = inheritable_file(dir_.path() / L"out.txt");
  err_ = inheritable_file(dir_.path() / L"err.txt");
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  // The child shares this test's standard input.
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = out_;
  startup.hStdError = err_;
  // CreateProcess may write into the command-line buffer, so it gets a modifiable copy.
  std::wstring line = command_line;
  PROCESS_INFORMATION info{};
  BOOL ok;
  if (limited) {
    HANDLE token = limited_token();
    ok = CreateProcessAsUserW(token, nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                              &info);
    CloseHandle(token);
  } else {
    ok = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info);
  }
  if (!ok) {
    // Read before CloseHandle, which could overwrite the last error.
    DWORD error = GetLastError();
    CloseHandle(out_);
    CloseHandle(err_);
    throw std::runtime_error("CreateProcess failed: " + std::to_string(error));
  }
  // The thread handle is never used; only the process handle is kept.
  CloseHandle(info.hThread);
  process_ = info.hProcess;
  process_id_ = info.dwProcessId;
}

Started::Started(const std::filesystem::path& program, const std::string& arguments)
    : Started(L"\"" + program.wstring() + L"\" " + wide(arguments)) {}

Started::~Started() {
  if (process_) {
    // Waits without limit: a child that never ends holds the test.
    WaitForSingleObject(process_, INFINITE);
    CloseHandle(process_);
  }
  CloseHandle(out_);
  CloseHandle(err_);
}

// read_file opens the file anew on each call, so this sees whatever the child has written so far.
std::string Started::output() const { return read_file(dir_.path() / L"out.txt"); }

void Started::terminate(std::uint32_t exit_code) {
  TerminateProcess(process_, exit_code);
  // The wait makes the exit code and output files final on return; the handle stays open for
  // finish and the destructor.
  WaitForSingleObject(process_, INFINITE);
}

RunOutput Started::finish() {
  WaitForSingleObject(process_, INFINITE);
  DWORD code = 0;
  // If the exit code cannot be read, code stays 0.
  GetExitCodeProcess(process_, &code);
  return {code, read_file(dir_.path() / L"out.txt"), read_file(dir_.path() / L"err.txt")};
}

RunOutput run_program(const std::wstring& command_line, bool limited) {
  // The temporary is destroyed after finish, so the destructor's wait returns at once.
  return Started(command_line, limited).finish();
}

std::string capture_stdout(const std::function<void()>& body) {
  TempDir dir;
  std::filesystem::path file = dir.path() / "out.txt";
  HANDLE handle = inheritable_file(file);
  HANDLE saved = GetStdHandle(STD_OUTPUT_HANDLE);
  // Only the Windows standard handle is swapped, and it is restored before the file is closed and
  // read.
  SetStdHandle(STD_OUTPUT_HANDLE, handle);
  body();
  SetStdHandle(STD_OUTPUT_HANDLE, saved);
  CloseHandle(handle);
  return read_file(file);
}

std::size_t threads_of_this_process() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  // A failed snapshot reports zero threads.
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  std::size_t count = 0;
  // A thread snapshot lists threads of every process whatever the process id argument, so entries
  // are filtered by owner.
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
    if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++count;
  CloseHandle(snapshot);
  return count;
}

}  // namespace test_common
