#include "io/process_result_pipe.hpp"

#include <windows.h>

#include <algorithm>
#include <expected>
#include <mutex>
#include <random>

#include "io/console.hpp"
#include "io/file_location.hpp"
#include "io/handle.hpp"
#include "io/path.hpp"
#include "util/strings.hpp"

namespace norvane {

namespace {

std::optional<std::filesystem::path> read_inherited() {
  auto value = get_environment_variable(result_file_variable);
  if (!value || value->empty()) return std::nullopt;
  return std::filesystem::path(*value);
}

// Read while the process starts, before any child start can overwrite the
// variable: the process's own lines always go to its parent's file.
const std::optional<std::filesystem::path> inherited_path = read_inherited();

constexpr std::wstring_view result_file_prefix = L"norvane-";
constexpr std::wstring_view result_file_suffix = L"-process-result.txt";

bool is_result_file_name(std::wstring_view name) {
  if (!name.starts_with(result_file_prefix) || !name.ends_with(result_file_suffix)) return false;
  auto digits = name.substr(result_file_prefix.size(),
                            name.size() - result_file_prefix.size() - result_file_suffix.size());
  if (digits.empty() || digits.size() > 10) return false;
  return std::all_of(digits.begin(), digits.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

bool directly_in(const std::filesystem::path& path, const std::filesystem::path& folder) {
  return lies_within(path, folder) && lies_within(folder, path.parent_path());
}

// Whoever starts this process names the file, and the child may be elevated:
// it writes only to a file of the form the parent makes, directly in this
// user's temporary folder, and never through a link or into a read-only file.
std::expected<OwnedHandle, std::string> open_result_file(const std::filesystem::path& path) {
  auto refused = [](std::string why) { return std::unexpected(std::move(why)); };
  if (!is_result_file_name(path.filename().native())) return refused("not a result file name: " + path_to_utf8(path));
  const std::filesystem::path temp = (temp_dir() / L"x").parent_path();
  if (!directly_in(path, temp)) return refused("not in the temporary folder: " + path_to_utf8(path));
  OwnedHandle file(CreateFileW(path.c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                               FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file) return refused("cannot open " + path_to_utf8(path) + ": " + win32_message(GetLastError()));
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(file.get()) != FILE_TYPE_DISK || !GetFileInformationByHandle(file.get(), &info))
    return refused("not a file on disk: " + path_to_utf8(path));
  if (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
    return refused("a folder or a link: " + path_to_utf8(path));
  if (info.nNumberOfLinks != 1) return refused("a file with more than one name: " + path_to_utf8(path));
  // A link the handle does not show (Wine opens a Unix link's target) still
  // ends outside that folder.
  auto where = final_path(file.get());
  auto temp_where = final_folder_path(temp);
  if (!where || !temp_where || !directly_in(*where, *temp_where))
    return refused("it lies elsewhere: " + path_to_utf8(path));
  // Write access is not enough: a process with backup rights (and root under
  // Wine) may append to a read-only file.
  if (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) return refused("a read-only file: " + path_to_utf8(path));
  return file;
}

std::mutex& result_file_lock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

const std::optional<std::filesystem::path>& inherited_result_file() { return inherited_path; }

ProcessResultPipe::~ProcessResultPipe() {
  if (!path_.empty()) DeleteFileW(path_.c_str());
}

ProcessResultPipe create_process_result_pipe() {
  thread_local std::mt19937 generator{std::random_device{}()};
  std::uint32_t number = std::uniform_int_distribution<std::uint32_t>{}(generator);
  std::filesystem::path path = temp_dir() / (L"norvane-" + std::to_wstring(number) + L"-process-result.txt");
  // Made here, empty: the child only appends to an existing file.
  OwnedHandle created(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!SetEnvironmentVariableW(result_file_variable, path.c_str())) fatal("Can’t set NR_IPC_PIPE");
  return ProcessResultPipe(std::move(path));
}

void insert_result_value(ResultMap& map, std::string name, std::string value) {
  auto [it, inserted] = map.try_emplace(std::move(name), value);
  if (!inserted) {
    it->second += '\n';
    it->second += value;
  }
}

std::optional<std::string> get_result_value(const ResultMap& map, std::string_view name) {
  auto it = map.find(std::string(name));
  if (it == map.end()) return std::nullopt;
  return it->second;
}

ResultMap parse_process_result(std::string_view text) {
  ResultMap map;
  if (!is_valid_utf8(text)) return map;
  for (std::string& line : split(text, '\n')) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    std::size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    insert_result_value(map, line.substr(0, equals), line.substr(equals + 1));
  }
  return map;
}

ResultMap read_process_result(const std::filesystem::path& path) {
  OwnedHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return {};
  std::string text;
  char buffer[4096];
  while (true) {
    DWORD got = 0;
    if (!ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr)) return {};
    if (got == 0) break;
    text.append(buffer, got);
  }
  return parse_process_result(text);
}

void write_process_result(std::string_view name, std::string_view value) {
  if (!inherited_path) return;
  std::lock_guard guard(result_file_lock());
  auto file = open_result_file(*inherited_path);
  if (!file) {
    trace("no result file, nothing written: " + file.error());
    return;
  }
  // A value of several lines is written as one line per piece under the same
  // name; the reader joins them again with line feeds.
  std::string line;
  for (const std::string& piece : split(value, '\n')) {
    line += name;
    line += '=';
    line += piece;
    line += '\n';
  }
  DWORD written = 0;
  if (!WriteFile(file->get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr) ||
      written != line.size()) {
    fatal("Can’t write to pipe");
  }
}

const wchar_t* elevation_pipe_name() { return L"\\\\.\\pipe\\nrshouldbeelevated"; }

bool elevation_semaphore_present() {
  OwnedHandle pipe(CreateFileW(elevation_pipe_name(), FILE_GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr));
  // Busy: another process holds the guard's one instance open, so the pipe
  // exists all the same.
  if (pipe || GetLastError() == ERROR_PIPE_BUSY) {
    trace("semaphore is present");
    return true;
  }
  trace("semaphore is NOT present");
  return false;
}

OwnedHandle create_elevation_semaphore() {
  trace("creating semaphore");
  HANDLE pipe = CreateNamedPipeW(elevation_pipe_name(), PIPE_ACCESS_OUTBOUND,
                                 PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, 255, 1024, 1024, 0, nullptr);
  if (pipe == INVALID_HANDLE_VALUE) {
    DWORD code = GetLastError();
    fatal("Error creating pipe (error=" + std::to_string(code) + " " + win32_message(code) + ")");
  }
  return OwnedHandle(pipe);
}

Result<std::wstring> to_wide_string(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return fail(Error::interior_nul(std::string(text)));
  return to_utf16(text);
}

Result<std::wstring> to_wide_cstring(std::string_view text) { return to_wide_string(text); }

}  // namespace norvane
