// The scope a package is installed in is always one its manifest allows.
#pragma once

#include "package/manifest/package_manifest.hpp"

namespace norvane {

// The scope a package takes when nothing chose one: the only scope it
// allows, else its defaultCurrentUser. True means the current user only.
bool default_current_user(const PackageManifest& manifest);

// `current_user` when the package allows that scope, else its default.
bool allowed_current_user(const PackageManifest& manifest, bool current_user);

}  // namespace norvane
