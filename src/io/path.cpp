/*
 * Wraps Windows path and folder queries. It covers conversions between native UTF-16 paths and
 * UTF-8 text, this executable's path, the user's and the machine's temporary folders, the system
 * folder, the extended-length form of long paths, environment variables and file identity. Each
 * call that fills a buffer is either retried with a larger buffer or checked against the buffer's
 * size. The folder queries fall back to fixed folders when the system gives no usable answer.
 */
#include "io/path.hpp"

#include <windows.h>

#include "io/handle.hpp"
#include "util/strings.hpp"

namespace norvane {

std::string path_to_utf8(const std::filesystem::path& path) { return to_utf8(path.native()); }

std::optional<std::string> path_to_utf8_strict(const std::filesystem::path& path) {
  return to_utf8_strict(path.native());
}

std::filesystem::path path_from_utf8(std::string_view text) { return std::filesystem::path(to_utf16(text)); }

std::string path_file_name(const std::filesystem::path& path) {
  // A file name that is not valid Unicode gives an empty text rather than one with replacement
  // characters.
  return path_to_utf8_strict(path.filename()).value_or(std::string());
}

VoidResult create_folders(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec)
    return fail(Error::io(IoKind::Other, "cannot create the folder " + path_to_utf8(folder) + ": " + ec.message(),
                          static_cast<std::uint32_t>(ec.value())));
  return {};
}

Result<std::filesystem::path> current_exe() {
  std::wstring buffer(MAX_PATH, L'\0');
  while (true) {
    DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return fail(Error::io_from_last_error("GetModuleFileNameW"));
    // A path that does not fit fills the whole buffer, so only a length below the buffer's size is
    // the full path. Otherwise the buffer doubles from MAX_PATH and is tried again, until it is at
    // least 32768 characters long.
    if (n < buffer.size()) {
      buffer.resize(n);
      return std::filesystem::path(buffer);
    }
    if (buffer.size() >= 32768) return fail(Error::io(IoKind::Other, "GetModuleFileNameW: path too long"));
    buffer.resize(buffer.size() * 2);
  }
}

std::filesystem::path temp_dir() {
  wchar_t buffer[MAX_PATH + 2];
  DWORD n = GetTempPathW(MAX_PATH + 2, buffer);
  // On success n counts the characters without the NUL; when the buffer is short, it is the size
  // needed. A failure or a value over MAX_PATH + 1 gives the fixed folder instead.
  if (n == 0 || n > MAX_PATH + 1) return std::filesystem::path(L"C:\\Windows\\Temp");
  return std::filesystem::path(std::wstring(buffer, n));
}

std::filesystem::path extended_length_path(const std::filesystem::path& path) {
  // Room for a file name appended by the caller ("\*" for a search).
  constexpr std::size_t plain_limit = MAX_PATH - 12;
  const std::wstring& text = path.native();
  // A path shorter than the limit is returned unchanged, and so is one already in the "\\?\" or
  // "\\.\" form.
  if (text.size() < plain_limit || text.starts_with(L"\\\\?\\") || text.starts_with(L"\\\\.\\")) return path;
  // Normalized as the plain form would be (dots, blanks ending a name,
  // separators), which the "\\?\" form no longer does.
  std::wstring full(text.size() + MAX_PATH, L'\0');
  // GetFullPathNameW returns the length without the NUL when the result fits, or the size needed
  // with the NUL when it does not. In that case the buffer grows to n + 1 and the call repeats; a
  // failure returns the path unchanged.
  for (;;) {
    DWORD n = GetFullPathNameW(text.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (n == 0) return path;
    if (n < full.size()) {
      full.resize(n);
      break;
    }
    full.assign(n + 1, L'\0');
  }
  // A drive path such as C:\a becomes \\?\C:\a, and a UNC path \\server\share becomes
  // \\?\UNC\server\share. Any other full form is returned unchanged.
  if (full.size() >= 3 && full[1] == L':' && full[2] == L'\\') return std::filesystem::path(L"\\\\?\\" + full);
  if (full.starts_with(L"\\\\")) return std::filesystem::path(L"\\\\?\\UNC\\" + full.substr(2));
  return path;
}

namespace {

// GetSystemWindowsDirectoryW and GetSystemDirectoryW: the length without the
// NUL, or the size needed with it.
template <typename Query>
std::filesystem::path system_folder(Query query, const wchar_t* fallback) {
  wchar_t buffer[MAX_PATH];
  UINT n = query(buffer, MAX_PATH);
  // Zero means failure, and MAX_PATH or more means the folder did not fit, so both give the
  // fallback.
  if (n == 0 || n >= MAX_PATH) return std::filesystem::path(fallback);
  return std::filesystem::path(std::wstring(buffer, n));
}

}  // namespace

std::filesystem::path machine_temp_dir() {
  // The shared Windows folder, also for a program under Terminal Services.
  return system_folder(GetSystemWindowsDirectoryW, L"C:\\Windows") / L"Temp";
}

std::filesystem::path system_dir() { return system_folder(GetSystemDirectoryW, L"C:\\Windows\\System32"); }

std::optional<std::wstring> get_environment_variable(const wchar_t* name) {
  DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
  // A zero from this sizing call covers a missing variable. Otherwise size includes the NUL.
  if (size == 0) return std::nullopt;
  std::wstring value(size, L'\0');
  DWORD n = GetEnvironmentVariableW(name, value.data(), size);
  // The second call returns the length without the NUL, so the resize drops the terminator. A
  // variable removed between the two calls gives nothing.
  if (n == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
  value.resize(n);
  return value;
}

namespace {

std::optional<BY_HANDLE_FILE_INFORMATION> file_identity(const std::filesystem::path& path) {
  // No access right is needed to read a file's identity, so a running
  // program's own file opens too.
  OwnedHandle file(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  // FILE_FLAG_BACKUP_SEMANTICS in the open above lets a folder's identity be read too. A path that
  // is missing or cannot be opened gives nothing.
  if (!file) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file.get(), &info)) return std::nullopt;
  return info;
}

}  // namespace

int compare_file_names(std::wstring_view a, std::wstring_view b) {
  // CompareStringOrdinal returns CSTR_LESS_THAN, CSTR_EQUAL or CSTR_GREATER_THAN, so subtracting
  // CSTR_EQUAL centres the answer on zero, the value for equal names.
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) -
         CSTR_EQUAL;
}

bool same_file(const std::filesystem::path& a, const std::filesystem::path& b) {
  auto first = file_identity(a);
  // When either file cannot be opened the answer is false, even for two identical path texts.
  if (!first) return false;
  auto second = file_identity(b);
  return second && first->dwVolumeSerialNumber == second->dwVolumeSerialNumber &&
         first->nFileIndexHigh == second->nFileIndexHigh && first->nFileIndexLow == second->nFileIndexLow;
}

}  // namespace norvane
