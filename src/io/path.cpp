#include "io/path.hpp"

#include <windows.h>

#include "util/strings.hpp"

namespace norvane {

std::string path_to_utf8(const std::filesystem::path& path) { return to_utf8(path.native()); }

std::optional<std::string> path_to_utf8_strict(const std::filesystem::path& path) {
  return to_utf8_strict(path.native());
}

std::filesystem::path path_from_utf8(std::string_view text) { return std::filesystem::path(to_utf16(text)); }

Result<std::filesystem::path> current_exe() {
  std::wstring buffer(MAX_PATH, L'\0');
  while (true) {
    DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return fail(Error::io_from_last_error("GetModuleFileNameW"));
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
  if (n == 0 || n > MAX_PATH + 1) return std::filesystem::path(L"C:\\Windows\\Temp");
  return std::filesystem::path(std::wstring(buffer, n));
}

std::optional<std::wstring> get_environment_variable(const wchar_t* name) {
  DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) return std::nullopt;
  std::wstring value(size, L'\0');
  DWORD n = GetEnvironmentVariableW(name, value.data(), size);
  if (n == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
  value.resize(n);
  return value;
}

}  // namespace norvane
