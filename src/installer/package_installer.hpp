// The steps of one package and of its chosen extensions: the staging of
// their files, then PRE, STOP, MAIN (the staged files put in place), POST.
#pragma once

#include <vector>

#include "arguments.hpp"
#include "error.hpp"
#include "installer/file_download.hpp"
#include "installer/install_step.hpp"
#include "localization/localization.hpp"
#include "package/manifest/package_manifest.hpp"

namespace norvane {

// What the file steps of one run share: the run's package source and the
// chunk pipeline that moves file bodies.
struct FileStepShare {
  SharedSource source;
  SharedPipeline pipeline;
  RetryPolicy retry;  // of every download
};

// Writes the "configuration" result values while planning.
VoidResult add_package_steps(Plan& plan, const PackageManifest& manifest,
                             const std::vector<const PackageExtensionManifest*>& extensions,
                             const Localization& ui_texts, const Arguments& arguments, const FileStepShare& share);

}  // namespace norvane
