// The files of one package fetched and checked under their part names in the
// install folder before anything of the earlier installation is touched, and
// put in place (a rename each) only once it is gone. Each fetched file is
// checked again, read back from the disk, on a thread of its own while the
// next one is fetched; its check step takes that check's outcome. A failed
// check stops the fetching: the downloads still to come end at once without
// fetching anything, so that the failed check's own step reports it. A part
// never placed goes when the last step holding the staging is dropped, with
// the folders left empty, once no check reads it any more: a run that fails
// or stops before the placement leaves none behind, and the earlier
// installation as it was.
//
// One copy of what the file steps of a package share lives here (the
// manifest, the install folder, the source and pipelines): a step holds the
// staging and the number of its file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "error.hpp"
#include "installer/actions/file_checks.hpp"
#include "installer/actions/file_download.hpp"
#include "io/link_guard.hpp"
#include "package/manifest/package_manifest.hpp"
#include "package/source/shared_package_source.hpp"

namespace norvane {

// What the file steps of one run share: the run's package source, the chunk
// pipelines that move the downloads' bodies and the checks' reads, and the
// retries of every download.
struct FileStepShare {
  SharedSource source;
  SharedPipeline pipeline;
  SharedPipeline check_pipeline;
  RetryPolicy retry;
};

// An extension staged with the package's files.
struct StagedExtension {
  std::string package_name;
  std::string extension_id;
  std::string version;
  ExpectedContent expected;
};

class StagedFiles {
 public:
  StagedFiles(std::shared_ptr<const PackageManifest> manifest, std::filesystem::path install_folder,
              std::string os, FileStepShare share);
  ~StagedFiles();
  StagedFiles(const StagedFiles&) = delete;
  StagedFiles& operator=(const StagedFiles&) = delete;

  // The package's files, every component's in order: number i is the i-th.
  std::size_t file_count() const { return files_.size(); }
  const PackageFile& file(std::size_t number) const { return *files_[number].file; }

  // The download step of file `number`; it starts the file's check.
  VoidResult fetch(std::size_t number);
  // Its check step: the outcome of that check.
  VoidResult check(std::size_t number);
  // At planning: an extension's download, staged with the files; its number.
  std::size_t add_extension(StagedExtension extension);
  VoidResult fetch_extension(std::size_t number);
  // Moves every staged part over its target, the files first, with the
  // install folder's link checks; the first failure is the result.
  VoidResult place();

 private:
  static constexpr std::uint32_t none = UINT32_MAX;
  struct File {
    const PackageFile* file;
    // The file before it written to the same part, which is then placed
    // once, with the bytes of the last.
    std::uint32_t previous = none;
    bool last_of_its_part = true;
    bool fetched = false;
  };

  std::shared_ptr<const PackageManifest> manifest_;
  std::filesystem::path install_folder_;
  std::string os_;
  FileStepShare share_;
  std::vector<File> files_;
  std::vector<StagedExtension> extensions_;
  std::vector<std::pair<std::filesystem::path, std::filesystem::path>> extension_parts_;  // part, target
  // Made by the first download; it checks each folder once.
  std::optional<LinkGuard> fetch_guard_;
  FileChecks checks_;
  std::size_t placed_files_ = 0;
  std::size_t placed_extensions_ = 0;
};

using SharedStaging = std::shared_ptr<StagedFiles>;

}  // namespace norvane
