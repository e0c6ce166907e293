#include "io/platform.hpp"
#include "package/prerequisite/package_prerequisite_vcruntime140.hpp"

#include <optional>

#include "io/console.hpp"
#include "io/filesystem64scope.hpp"
#include "io/path.hpp"
#include "io/path_kind.hpp"

namespace norvane {

bool vcruntime140_installed() {
  // A 32-bit process must look past the redirection to see the native
  // system folder; the scope does nothing on x86.
  std::optional<Filesystem64Scope> scope;
  if (native_machine() != Architecture::X86) scope.emplace();
  // The system folder only: the default search order would take a copy
  // beside setup.exe, in the current directory or on the user's PATH as the
  // machine's runtime, and an elevated run would then leave the runtime out
  // for components that load it with administrator rights.
  if (!found_in_folder(system_dir(), L"vcruntime140.dll")) return false;
  trace("vcruntime140 is already installed");
  return true;
}

}  // namespace norvane
