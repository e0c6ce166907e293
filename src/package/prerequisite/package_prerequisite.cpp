/*
 * Builds a fixed catalogue of runtime prerequisites: three .NET majors, each as a plain runtime
 * and a desktop runtime, then the Visual C++ runtime, each with one installer per row of the
 * machines table. known_prerequisites gathers the needed ids from explicit ids and manifest
 * dependencies, drops the entries that another needed entry includes, then asks each remaining
 * entry's native-machine installer whether it is installed; only the rest are returned, in
 * catalogue order. selection_prerequisites feeds it the selected manifests of an installer
 * context.
 */
#include "package/prerequisite/package_prerequisite.hpp"

#include <algorithm>
#include <set>

#include "norvane/config.hpp"
#include "package/installer_context.hpp"
#include "package/prerequisite/package_prerequisite_dotnet.hpp"
#include "package/prerequisite/package_prerequisite_vcruntime140.hpp"

namespace norvane {

namespace {

// These sizes are only estimates; nothing here compares them with a download's real length.
constexpr std::uint32_t dotnet_size = 27'262'976;          // 26 MiB
constexpr std::uint32_t dotnet_desktop_size = 56'623'104;  // 54 MiB
constexpr std::uint32_t vcruntime_size = 14'680'064;       // 14 MiB

// Every entry builder loops over all rows, so each entry gets exactly these three architectures
// and no others.
struct MachineNames {
  Architecture architecture;
  std::string_view query;     // in the download address
  std::string_view registry;  // in the registry key
  std::string_view vc_file;   // the redistributable's file name
};

constexpr MachineNames machines[] = {
    {Architecture::X86, "x86", "x86", "vc_redist.x86.exe"},
    {Architecture::Amd64, "AMD64", "x64", "vc_redist.x64.exe"},
    {Architecture::Arm64, "ARM64", "arm64", "vc_redist.arm64.exe"},
};

// For example, major 8 with desktop gives id "dotnetdesktop8", name ".NET Desktop Runtime 8.0",
// includes {"dotnet8"}, and for AMD64 the url <dotnet_host>/dotnet8/desktop/?arch=AMD64.
Prerequisite dotnet_entry(int major, bool desktop) {
  std::string m = std::to_string(major);
  Prerequisite entry;
  entry.id = (desktop ? "dotnetdesktop" : "dotnet") + m;
  entry.name = (desktop ? ".NET Desktop Runtime " : ".NET Runtime ") + m + ".0";
  entry.estimated_size = desktop ? dotnet_desktop_size : dotnet_size;
  // A desktop runtime covers the plain runtime of the same major, so known_prerequisites drops
  // "dotnet<m>" when both are needed.
  if (desktop) entry.includes = {"dotnet" + m};
  std::string_view framework = desktop ? "Microsoft.WindowsDesktop.App" : "Microsoft.NETCore.App";
  for (const MachineNames& machine : machines) {
    PrerequisiteInstaller installer;
    installer.url = std::string(config::dotnet_host) + "/dotnet" + m + (desktop ? "/desktop" : "") +
                    "/?arch=" + std::string(machine.query);
    installer.passive_arguments = "/passive /norestart";
    installer.silent_arguments = "/silent /norestart";
    // The key is built once, from the registry name ("x64", not "AMD64"), and captured by value
    // with the major, so each installed() call only reads the registry.
    installer.installed = [key = dotnet_versions_key(machine.registry, framework), major] {
      return dotnet_installed(key, major);
    };
    entry.installers.emplace(machine.architecture, std::move(installer));
  }
  return entry;
}

// Every architecture gets the same installed check and the same exit-code rule; only the file name
// in the url differs.
Prerequisite vcruntime_entry() {
  Prerequisite entry;
  entry.id = "vcruntime140";
  entry.name = "Microsoft Visual C++ runtime";
  entry.estimated_size = vcruntime_size;
  for (const MachineNames& machine : machines) {
    PrerequisiteInstaller installer;
    installer.url = std::string(config::vcredist_host) + "/vc14/" + std::string(machine.vc_file);
    installer.passive_arguments = "/install /passive";
    installer.silent_arguments = "/install /quiet";
    installer.installed = [] { return vcruntime140_installed(); };
    installer.already_installed_is_success = vcruntime140_already_installed_is_success;
    entry.installers.emplace(machine.architecture, std::move(installer));
  }
  return entry;
}

}  // namespace

// The order is dotnet6, dotnetdesktop6, dotnet8, dotnetdesktop8, dotnet9, dotnetdesktop9,
// vcruntime140, and every list known_prerequisites returns follows it.
std::vector<Prerequisite> prerequisite_catalogue() {
  std::vector<Prerequisite> catalogue;
  for (int major : {6, 8, 9}) {
    catalogue.push_back(dotnet_entry(major, false));
    catalogue.push_back(dotnet_entry(major, true));
  }
  catalogue.push_back(vcruntime_entry());
  return catalogue;
}

// The lookup uses native_machine(), not the process's own architecture; fatal ends the process
// when that machine kind has no row in the entry's installers.
const PrerequisiteInstaller& installer_for_native_arch(const Prerequisite& prerequisite) {
  auto it = prerequisite.installers.find(native_machine());
  if (it == prerequisite.installers.end()) fatal("Architecture not available");
  return it->second;
}

std::vector<Prerequisite> known_prerequisites(std::span<const std::string> ids,
                                              std::span<const PackageManifest> manifests) {
  // Ids repeated across `ids` and the manifests collapse into one entry here.
  std::set<std::string, std::less<>> needed(ids.begin(), ids.end());
  for (const PackageManifest& manifest : manifests) needed.insert(manifest.dependencies.begin(), manifest.dependencies.end());

  std::vector<Prerequisite> catalogue = prerequisite_catalogue();
  // Filled in a full first pass, so an include applies whatever the including entry's place in the
  // catalogue.
  std::set<std::string, std::less<>> included;
  for (const Prerequisite& entry : catalogue) {
    if (needed.contains(entry.id)) included.insert(entry.includes.begin(), entry.includes.end());
  }
  std::vector<Prerequisite> missing;
  for (Prerequisite& entry : catalogue) {
    if (!needed.contains(entry.id) || included.contains(entry.id)) continue;
    // The installed check runs only for needed, non-included entries, and it can end the process
    // through installer_for_native_arch.
    if (installer_for_native_arch(entry).installed()) continue;
    // Moving out is fine because the local catalogue is discarded on return.
    missing.push_back(std::move(entry));
  }
  return missing;
}

// Keeps the manifests whose id is in the selection, in the context's package order; no explicit
// ids are passed.
std::vector<Prerequisite> selection_prerequisites(const InstallerContext& context) {
  std::vector<PackageManifest> selected;
  for (const PackageManifest& manifest : context.packages) {
    if (context.selection.contains(manifest.id)) selected.push_back(manifest);
  }
  return known_prerequisites({}, selected);
}

}  // namespace norvane
