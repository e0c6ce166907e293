// The three steps of a missing prerequisite: download its installer to the
// temporary folder, run it, delete it.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>

#include "error.hpp"

namespace norvane {

// The downloaded file's path, shared by the three steps.
struct PrerequisiteSlot {
  std::shared_mutex lock;
  std::optional<std::filesystem::path> path;
};
using SharedPrerequisiteSlot = std::shared_ptr<PrerequisiteSlot>;

// The name of the downloaded file: the last segment of the final address's
// path, "tmp.bin" when that is empty.
std::string prerequisite_file_name(std::string_view final_url);

// Only a 2xx answer is saved; the file is written to `folder` (the
// temporary folder unless given).
VoidResult download_prerequisite(const std::string& url, const SharedPrerequisiteSlot& slot,
                                 const std::optional<std::filesystem::path>& folder = std::nullopt);

// Runs the installer when its Authenticode signature verifies. Exit codes 0,
// 3010 and 1641 (restart pending) are success, and 1638 (this or a newer
// version already installed) when `already_installed_is_success`.
VoidResult run_prerequisite_installer(const std::string& arguments, bool silent, const SharedPrerequisiteSlot& slot,
                                      bool already_installed_is_success);

// The run after the signature check: starts the file and judges its exit code.
VoidResult run_verified_prerequisite(const std::filesystem::path& installer, const std::string& arguments, bool silent,
                                     bool already_installed_is_success);

// Deletes the downloaded file; always succeeds.
VoidResult cleanup_prerequisite_step(const SharedPrerequisiteSlot& slot);

}  // namespace norvane
