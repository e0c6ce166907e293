// The three steps of a missing prerequisite: download its installer into a
// new folder of its own below the temporary folder, run it, delete it.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>

#include "error.hpp"
#include "io/handle.hpp"

namespace norvane {

// The downloaded file's path, shared by the three steps, and the folder that
// holds it: only administrators and SYSTEM may write there, and the folder is
// held open (not to be renamed or deleted) until the clean-up.
struct PrerequisiteSlot {
  PrerequisiteSlot() = default;
  PrerequisiteSlot(const PrerequisiteSlot&) = delete;
  PrerequisiteSlot& operator=(const PrerequisiteSlot&) = delete;
  // The file and its folder go with the slot, so a plan that stops at a
  // failed download, check or run leaves the temporary folder as it was.
  ~PrerequisiteSlot();

  std::shared_mutex lock;
  std::optional<std::filesystem::path> path;
  std::optional<std::filesystem::path> folder;
  OwnedHandle folder_handle;
};
using SharedPrerequisiteSlot = std::shared_ptr<PrerequisiteSlot>;

// The name of the downloaded file: the last segment of the final address's
// path, "tmp.bin" when that is empty.
std::string prerequisite_file_name(std::string_view final_url);

// Only a 2xx answer is saved; the file is written to the slot's folder, made
// below `parent` at the first download (unless given: the temporary folder,
// the machine's own in an elevated process).
VoidResult download_prerequisite(const std::string& url, const SharedPrerequisiteSlot& slot,
                                 const std::optional<std::filesystem::path>& parent = std::nullopt);

// Runs the installer when its Authenticode signature verifies and names the
// configured signer; the file is held open without write or delete sharing
// from the check until the installer has ended. Exit codes 0,
// 3010 and 1641 (restart pending) are success, and 1638 (this or a newer
// version already installed) when `already_installed_is_success`.
VoidResult run_prerequisite_installer(const std::string& arguments, bool silent, const SharedPrerequisiteSlot& slot,
                                      bool already_installed_is_success);

// The run after the signature check: starts the file and judges its exit code.
VoidResult run_verified_prerequisite(const std::filesystem::path& installer, const std::string& arguments, bool silent,
                                     bool already_installed_is_success);

// Deletes the downloaded file and its folder; always succeeds.
VoidResult cleanup_prerequisite_step(const SharedPrerequisiteSlot& slot);

}  // namespace norvane
