// The files of one package fetched and checked under their part names in the
// install folder before anything of the earlier installation is touched, and
// put in place (a rename each) only once it is gone. A part never placed
// goes when the last step holding the staging is dropped, with the folders
// left empty: a run that fails or stops before the placement leaves none
// behind, and the earlier installation as it was.
#pragma once

#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

#include "error.hpp"

namespace norvane {

class StagedFiles {
 public:
  explicit StagedFiles(std::filesystem::path install_folder) : install_folder_(std::move(install_folder)) {}
  ~StagedFiles();
  StagedFiles(const StagedFiles&) = delete;
  StagedFiles& operator=(const StagedFiles&) = delete;

  // A complete, checked part file that belongs at `target`.
  void add(std::filesystem::path part, std::filesystem::path target);
  // Moves every part over its target, in the order they were added, with the
  // install folder's link checks; the first failure is the result.
  VoidResult place();

 private:
  std::filesystem::path install_folder_;
  std::vector<std::pair<std::filesystem::path, std::filesystem::path>> parts_;  // part, target
  std::size_t placed_ = 0;
};

using SharedStaging = std::shared_ptr<StagedFiles>;

}  // namespace norvane
