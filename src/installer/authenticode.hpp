// Downloaded installers run only when signed: the Authenticode signature
// must verify and the signer's chain must end in a trusted root.
#pragma once

#include <filesystem>

#include "error.hpp"

namespace norvane {

VoidResult verify_authenticode(const std::filesystem::path& file);

}  // namespace norvane
