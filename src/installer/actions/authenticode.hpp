// Downloaded installers run only when signed: the Authenticode signature
// must verify, the signer's chain must end in a trusted root, and the signer
// must be the expected one.
#pragma once

#include <filesystem>
#include <string_view>

#include "error.hpp"

namespace norvane {

// Checks the content of `file`, an open handle on the file at `path` (the path
// only names it in messages and for the verifier); `signer` is the common name
// that the leaf certificate's subject must carry.
VoidResult verify_authenticode(void* file, const std::filesystem::path& path, std::string_view signer);

}  // namespace norvane
