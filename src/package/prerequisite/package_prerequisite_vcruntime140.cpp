#include "io/platform.hpp"
#include "package/prerequisite/package_prerequisite_vcruntime140.hpp"

#include <windows.h>

#include <optional>

#include "io/console.hpp"
#include "io/filesystem64scope.hpp"

namespace norvane {

bool vcruntime140_installed() {
  // A 32-bit process must look past the redirection to see the native
  // system folder; the scope does nothing on x86.
  std::optional<Filesystem64Scope> scope;
  if (native_machine() != Architecture::X86) scope.emplace();
  wchar_t found[MAX_PATH];
  DWORD length = SearchPathW(nullptr, L"vcruntime140.dll", nullptr, MAX_PATH, found, nullptr);
  if (length == 0) return false;
  trace("vcruntime140 is already installed");
  return true;
}

}  // namespace norvane
