/*
 * Wraps the Authenticode check: a refusal reason becomes an IO PermissionDenied error that names
 * the installer.
 */
#include "installer/actions/authenticode.hpp"

#include "io/authenticode.hpp"
#include "io/path.hpp"

namespace norvane {

VoidResult verify_authenticode(void* handle, const std::filesystem::path& file, std::string_view signer) {
  auto why = authenticode_refusal(handle, file, signer);
  // An empty optional means nothing was refused.
  if (!why) return {};
  return fail(Error::io(IoKind::PermissionDenied,
                        "the installer " + path_to_utf8(file) + " is not run: " + std::move(*why)));
}

}  // namespace norvane
