#include "package/prerequisite/package_prerequisite_dotnet.hpp"

#include "io/console.hpp"
#include "io/registry.hpp"

namespace norvane {

std::string dotnet_versions_key(std::string_view arch, std::string_view framework) {
  // The x86 runtimes register in the 32-bit view itself; the 64-bit ones
  // under its WOW6432Node twin, which is what a 32-bit process reads.
  std::string key = arch == "x86" ? "SOFTWARE\\dotnet\\Setup\\InstalledVersions\\"
                                  : "SOFTWARE\\WOW6432Node\\dotnet\\Setup\\InstalledVersions\\";
  key += arch;
  key += "\\sharedfx\\";
  key += framework;
  return key;
}

bool dotnet_installed(const std::string& key, int major) {
  auto versions = RegistryKey::open(RegistryRoot::LocalMachine, key, RegistryView::Default);
  if (!versions) return false;
  auto names = versions->value_names();
  if (!names) return false;
  std::string version = std::to_string(major) + ".0";
  for (const std::string& name : *names) {
    if (name.starts_with(version)) {
      trace("dotnet " + version + " is already installed");
      return true;
    }
  }
  return false;
}

}  // namespace norvane
