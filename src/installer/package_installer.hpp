// The steps of one package (PRE, STOP, MAIN, POST) and of one extension.
#pragma once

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
};

// Writes the "configuration" result values while planning.
VoidResult add_package_steps(Plan& plan, const PackageManifest& manifest, const Localization& ui_texts,
                             const Arguments& arguments, const FileStepShare& share);

VoidResult add_extension_step(Plan& plan, const PackageManifest& package, const PackageExtensionManifest& extension,
                              const Localization& ui_texts, const Arguments& arguments, const FileStepShare& share);

}  // namespace norvane
