/*
 * Picks the installation scope, where true means the current user: a manifest allowing only one
 * scope forces it, otherwise its defaultCurrentUser flag decides.
 */
#include "package/install_scope.hpp"

namespace norvane {

bool default_current_user(const PackageManifest& manifest) {
  if (manifest.allow_current_user && !manifest.allow_system) return true;
  if (manifest.allow_system && !manifest.allow_current_user) return false;
  return manifest.default_current_user;
}

bool allowed_current_user(const PackageManifest& manifest, bool current_user) {
  const bool allowed = current_user ? manifest.allow_current_user : manifest.allow_system;
  // Example: asking for the current user when only the system scope is allowed gives false.
  return allowed ? current_user : default_current_user(manifest);
}

}  // namespace norvane
