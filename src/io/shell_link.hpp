// A shell link (.lnk) written through the shell's own object.
#pragma once

#include <filesystem>
#include <string>

#include "error.hpp"

namespace norvane {

// Writes `link_file`, a link to `target` with `arguments` (none when empty).
VoidResult save_shell_link(const std::filesystem::path& link_file, const std::filesystem::path& target,
                           const std::wstring& arguments);

}  // namespace norvane
