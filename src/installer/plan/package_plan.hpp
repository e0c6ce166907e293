// The steps of one package and of its chosen extensions: the staging of
// their files (each fetched, then each checked), then PRE, STOP, MAIN (the
// staged files put in place), POST.
#pragma once

#include <vector>

#include "arguments.hpp"
#include "error.hpp"
#include "installer/actions/staged_files.hpp"
#include "installer/plan/plan.hpp"
#include "localization/localization.hpp"
#include "package/manifest/package_manifest.hpp"

namespace norvane {

// Writes the "configuration" result values while planning. The steps share
// `manifest`.
VoidResult add_package_steps(Plan& plan, const std::shared_ptr<const PackageManifest>& manifest,
                             const std::vector<const PackageExtensionManifest*>& extensions,
                             const Localization& ui_texts, const Arguments& arguments, const FileStepShare& share);

}  // namespace norvane
