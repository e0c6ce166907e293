/*
 * Builds the package source of a `--source` text inside a shared, locking holder.
 */
#include "package/source/shared_package_source.hpp"

namespace norvane {

SharedSource shared_package_source(std::string_view source) {
  return std::make_shared<SharedPackageSource>(package_source_from(source));
}

}  // namespace norvane
