// Removal of a package's files, never through a link.
#pragma once

#include <filesystem>
#include <string>

#include "error.hpp"
#include "installer/actions/retry.hpp"

namespace norvane {

// Removes the file (retrying) and then its emptied parent folders up to and
// including `base`.
VoidResult remove_with_retry(const std::filesystem::path& base, const std::filesystem::path& relative,
                             const RetryPolicy& retry = {});
VoidResult remove_file_step(const std::filesystem::path& base, const std::string& target_path);

}  // namespace norvane
