/*
 * Builds, without running anything, the ordered steps that install one package and its chosen
 * extensions. add_package_steps resolves the scope's folders and creates one StagedFiles that
 * every fetch, check, extension and placement step holds. It then appends the setup copy, the
 * removal of an earlier installation from add_preparation, stop steps for programs already on
 * disk, placement and registration, and a final legacy uninstall. The Uninstall entry removal that
 * add_preparation hands back is pushed just before the new entry is written. Each step captures
 * copies or shared pointers, because it runs after this function has returned.
 */
#include "installer/plan/package_plan.hpp"

#include <algorithm>
#include <optional>
#include <system_error>

#include "installer/actions/component_processes.hpp"
#include "installer/actions/component_registration.hpp"
#include "installer/actions/copy_installer.hpp"
#include "installer/actions/file_download.hpp"
#include "installer/actions/kept_manifest.hpp"
#include "installer/actions/legacy_steps.hpp"
#include "installer/actions/shortcut.hpp"
#include "installer/actions/staged_files.hpp"
#include "installer/actions/startup_value.hpp"
#include "installer/actions/uninstall_entry.hpp"
#include "installer/package_folders.hpp"
#include "installer/plan/removal_plan.hpp"
#include "installer/plan/step_status.hpp"
#include "installer/plan/step_weights.hpp"
#include "io/path.hpp"
#include "io/process_result_pipe.hpp"
#include "package/installed_state.hpp"
#include "package/source/package_source.hpp"

namespace norvane {
namespace {

// A component's first executable file, its resolved path under the install folder and its display
// name. The pointers refer into the manifest, so the manifest must outlive the vector.
struct ComponentProgram {
  const PackageComponent* component;
  const PackageFile* file;
  std::filesystem::path path;
  std::string display_name;
};

// A component yields no entry when it has no executable file or when file_target refuses that
// file's target path. Every later loop over the result skips such a component without any error.
std::vector<ComponentProgram> programs_of(const PackageManifest& manifest, const std::filesystem::path& install) {
  std::vector<ComponentProgram> programs;
  for (const auto& component : manifest.components)
    if (const PackageFile* exe = first_exe_file(component))
      if (auto path = file_target(install, exe->target_path))
        programs.push_back({&component, exe, *path, component_display_name(component, manifest)});
  return programs;
}

// PRE. The Uninstall entry of an earlier installation of our own goes only
// just before the new one is written: returned here for that place.
std::optional<InstallStep> add_preparation(Plan& plan, const PackageManifest& manifest, const Localization& ui_texts,
                                           const Arguments& arguments, const PackageFolders& folders, bool all_users,
                                           const InstalledState& state) {
  // An earlier installation of this installer is removed from the folder that its own recorded
  // scope gives. That folder can differ from the new one: a per-user install replaced by an
  // all-users run is removed from under the local application-data root.
  if (const auto* own = state.own()) {
    // The earlier installation goes first, from where its own scope put it.
    auto old_folders = package_folders(manifest, own->all_users);
    // Starts as a failure, so a refused old folder falls through to the empty preparation below.
    Result<ReplacedRemoval> removal = fail(Error::unknown());
    if (old_folders) {
      // Its kept manifest stays where the new one replaces it.
      const bool same_folder = old_folders->install == folders.install;
      // When no kept manifest can be read, the new manifest's files are planned for removal from
      // the new folder, and the manifest file is kept.
      if (auto kept = read_installed_manifest(old_folders->install, manifest.id))
        removal = plan_replaced_removal(*kept, old_folders->install, ui_texts, own->all_users, same_folder);
      else
        removal = plan_replaced_removal(manifest, folders.install, ui_texts, all_users, true);
    }
    // A removal that cannot be planned leaves the preparation empty.
    if (!removal) return std::nullopt;
    // These removal steps land after staging and the setup copy, so a failed download never
    // touches the earlier installation.
    for (auto& step : removal->removal) plan.push_back(std::move(step));
    // Only the Uninstall entry removal comes back; the caller places it.
    return std::move(removal->entry_removal);
  }
  // A legacy installation without auto_uninstall is uninstalled here, before anything new is
  // placed. POST may still add a component-driven uninstall for any legacy installation.
  if (const auto* legacy = state.legacy(); legacy && !legacy->auto_uninstall) {
    auto status = std::make_shared<const StepStatus>(
        StepStatus{std::string(localized_text(ui_texts, UiText::UninstallingPrevious)), "", legacy_tint});
    plan.push_back(InstallStep{step_description(ui_texts, UiText::UninstallingPrevious), status,
                               [legacy = *legacy, silent = arguments.silent, current_user = arguments.current_user]() {
                                 return legacy_uninstall_step(legacy, silent, current_user);
                               },
                               step_weight::legacy_uninstall});
  }
  return std::nullopt;
}

// The download of one chosen extension into the package's staging.
void add_extension_staging(Plan& plan, const PackageManifest& package, const PackageExtensionManifest& extension,
                           const Localization& ui_texts, const SharedStaging& staging) {
  // The extension's title serves as both the status's title and its short title.
  std::string title = localized_or_empty(extension.title);
  auto status = std::make_shared<const StepStatus>(StepStatus{title, title, tint_of(extension.color)});
  std::uint32_t weight = step_weight::extension_without_size;
  // The extension's size, clamped to 32 bits, becomes its weight: an extension of 5 GiB counts as
  // UINT32_MAX. An extension without a size gets the fixed extension_without_size weight.
  if (extension.size) weight = static_cast<std::uint32_t>(std::min<std::uint64_t>(*extension.size, UINT32_MAX));
  // The package name is the first part of the extension's path.
  std::string package_name = extension.path.empty() ? package.id : path_to_utf8(*extension.path.begin());
  // add_extension records what is to be fetched and returns the number that the step later passes
  // to fetch_extension.
  const std::size_t number = staging->add_extension(
      {std::move(package_name), extension.id, extension.version, ExpectedContent{extension.size, extension.sha1}});
  plan.push_back(InstallStep{step_description(ui_texts, UiText::CopyingFile, title), status,
                             [staging, number]() { return staging->fetch_extension(number); }, weight});
}

}  // namespace

VoidResult add_package_steps(Plan& plan, const std::shared_ptr<const PackageManifest>& shared_manifest,
                             const std::vector<const PackageExtensionManifest*>& extensions,
                             const Localization& ui_texts, const Arguments& arguments, const FileStepShare& share) {
  const PackageManifest& manifest = *shared_manifest;
  // An all-users installation unless the run asked for the current user only.
  const bool all_users = !arguments.current_user;
  auto status = step_status(manifest, tint_of(manifest.color));
  // A refused publisher or target fails the plan before any step of this package is added.
  auto folders_result = package_folders(manifest, all_users);
  if (!folders_result) return fail(folders_result.error());
  const PackageFolders folders = *folders_result;
  // Every step added through this lambda shares the package's status.
  auto add = [&](UiText text, std::string_view name, std::uint32_t weight, StepAction action) {
    plan.push_back(InstallStep{step_description(ui_texts, text, name), status, std::move(action), weight});
  };

  // Staging: every file of the package fetched and checked under its part
  // name (each check beside the next file's download), then the chosen
  // extensions, before anything of the earlier installation is touched; a
  // failure here leaves that installation whole. A step holds only the
  // staging and its file's number.
  auto staging = std::make_shared<StagedFiles>(shared_manifest, folders.install, arguments.os, share);
  const std::size_t files = staging->file_count();
  // Reserves one fetch step and one check step per file, one step per extension, and room for the
  // fixed steps that follow.
  plan.reserve(plan.size() + 2 * files + extensions.size() + 16);
  // All fetch steps come before all check steps. A file's weight is its size, and its check weighs
  // that size divided by check_divisor.
  for (std::uint32_t i = 0; i < files; ++i) {
    const PackageFile& file = staging->file(i);
    add(UiText::CopyingFile, file.target_path, file.size, [staging, i]() { return staging->fetch(i); });
  }
  for (std::uint32_t i = 0; i < files; ++i) {
    const PackageFile& file = staging->file(i);
    add(UiText::CheckingFile, file.target_path, file.size / step_weight::check_divisor,
        [staging, i]() { return staging->check(i); });
  }
  for (const auto* extension : extensions) add_extension_staging(plan, manifest, *extension, ui_texts, staging);

  // The setup copy before the removal: when it cannot be replaced (a copy
  // held by another program), the earlier installation must still be whole.
  auto exe = current_exe();
  // Without the running executable's own path, the whole plan fails.
  if (!exe) return fail(exe.error());
  add(UiText::CopyingInstaller, {}, step_weight::copy_installer,
      [from = *exe, to = folders.publisher / L"setup.exe"]() { return copy_installer_step(from, to); });

  // PRE
  // A failed lookup counts as nothing installed.
  const InstalledState state = installed_state(manifest).value_or(InstalledState{});
  // Steps of a replaced removal are pushed into the plan inside this call; only the entry removal
  // is returned.
  std::optional<InstallStep> old_entry_removal =
      add_preparation(plan, manifest, ui_texts, arguments, folders, all_users, state);

  // STOP: unregister steps, then stop steps, for programs already in place.
  const auto programs = programs_of(manifest, folders.install);
  // Only programs found on disk at planning time get stop steps. An error from exists counts as
  // absent.
  std::vector<const ComponentProgram*> present;
  for (const auto& p : programs) {
    std::error_code ec;
    if (std::filesystem::exists(p.path, ec)) present.push_back(&p);
  }
  // All unregister steps come before all kill steps. Unregistering applies only to auto-registered
  // components.
  for (const auto* p : present)
    if (p->component->auto_register)
      add(UiText::StoppingUnregistering, p->display_name, step_weight::stop_old_component,
          [program = p->path, all_users]() { return unregister_old_component_step(program, all_users); });
  for (const auto* p : present)
    add(UiText::StoppingUnregistering, p->display_name, step_weight::stop_old_component,
        [program = p->path]() { return kill_component_processes_step(program); });

  // MAIN: the kept manifest, then the staged (and checked) files put in place.
  add(UiText::CopyingInstaller, {}, step_weight::place_files,
      [install = folders.install, shared_manifest, staging]() -> VoidResult {
        // The kept manifest is written before the files are placed; a failed write ends the step
        // before place runs.
        if (auto written = write_manifest_step(install, shared_manifest->literal); !written) return written;
        return staging->place();
      });
  // The registration line is built now from the run's arguments. The account override applies only
  // when the component allows it and the arguments ask for it.
  for (const auto& p : programs) {
    if (!p.component->auto_register) continue;
    std::string line = registration_arguments(p.component->register_account, arguments.account, arguments.password,
                                              arguments.create_with_token,
                                              p.component->register_account_override && arguments.override_account);
    add(p.component->is_service ? UiText::RegisteringService : UiText::Registering, p.display_name,
        step_weight::register_component,
        [program = p.path, line, all_users]() { return register_component_step(program, line, all_users); });
  }
  // Startup values are written for programs whose component is marked as startup, under the
  // scope's root.
  for (const auto& p : programs)
    if (p.component->is_startup)
      add(UiText::RegisteringStartup, p.display_name, step_weight::register_startup,
          [name = p.display_name, program = p.path, all_users]() {
            return register_startup_step(name, program, all_users);
          });
  // The shortcut name comes from shortcut_name, which falls back to the file's target path.
  for (const auto& p : programs) {
    if (!p.component->start_menu_shortcut) continue;
    std::string name = shortcut_name(*p.component, *p.file);
    add(UiText::RegisteringStartMenu, name, step_weight::create_shortcut,
        [name, publisher = manifest.publisher, program = p.path, all_users]() {
          return create_shortcut_step(name, publisher, program, all_users);
        });
  }
  // Pushed only when an earlier own installation was planned for removal. Until this step runs,
  // the old entry keeps the package registered.
  if (old_entry_removal) plan.push_back(std::move(*old_entry_removal));
  // The entry's values, including the install date, are computed when the step runs, not while
  // planning.
  add(UiText::RegisteringUninstall, {}, step_weight::write_uninstall_entry, [shared_manifest, folders, all_users]() {
    auto values =
        uninstall_entry_values(*shared_manifest, folders.publisher, folders.install, all_users, utc_install_date());
    return write_uninstall_entry_step(compact_name(*shared_manifest), values, all_users);
  });
  // write_process_result runs during planning, once for each configuration component, whether or
  // not the configuration program is launched.
  for (const auto& p : programs) {
    if (!p.component->configuration_application) continue;
    // The parent learns the configuration program as soon as the plan stands.
    write_process_result("configuration", path_to_utf8(p.path));
    if (arguments.launch)
      add(UiText::RegisteringUninstall, {}, step_weight::launch_configuration,
          [program = p.path, all_users]() { return launch_configuration_step(program, all_users); });
  }

  // POST
  if (state.legacy()) {
    // Among the components with an uninstall_legacy_argument, the last one in manifest order is
    // chosen, so at most one such step is added.
    const ComponentProgram* last = nullptr;
    for (const auto& p : programs)
      if (p.component->uninstall_legacy_argument) last = &p;
    if (last) {
      auto legacy_status = std::make_shared<const StepStatus>(
          StepStatus{std::string(localized_text(ui_texts, UiText::UninstallingPrevious)), "", legacy_tint});
      plan.push_back(InstallStep{step_description(ui_texts, UiText::UninstallingPrevious), legacy_status,
                                 [program = last->path, argument = *last->component->uninstall_legacy_argument,
                                  all_users, silent = arguments.silent]() {
                                   return uninstall_legacy_by_component_step(program, argument, all_users, silent);
                                 },
                                 step_weight::legacy_uninstall});
    }
  }
  // The plan has grown in place; nothing else is returned.
  return {};
}

}  // namespace norvane
