/*
 * Turns the manifest kept in an install folder into ordered removal steps: unregister, stop,
 * startup values, shortcuts, each file, optionally the Extension folder tree, then the kept
 * manifest and the Uninstall entry. removal_steps builds them all, and RemovalRows chooses the
 * optional last rows. plan_removal asks for every row. plan_replaced_removal drops the Extension
 * folder and the entry, and drops the kept manifest when asked; it returns the entry removal as a
 * separate step. A kept manifest with another id or failing check_manifest_names is ignored, and
 * any file path leaving the folder fails the whole plan.
 */
#include "installer/plan/removal_plan.hpp"

#include <fstream>
#include <iterator>
#include <system_error>

#include "installer/actions/component_processes.hpp"
#include "installer/actions/component_registration.hpp"
#include "installer/actions/file_removal.hpp"
#include "installer/actions/kept_manifest.hpp"
#include "installer/actions/shortcut.hpp"
#include "installer/actions/startup_value.hpp"
#include "installer/actions/uninstall_entry.hpp"
#include "installer/package_folders.hpp"
#include "installer/plan/step_status.hpp"
#include "installer/plan/step_weights.hpp"
#include "io/folder_listing.hpp"
#include "io/path.hpp"
#include "io/path_kind.hpp"
#include "package/manifest/manifest_names.hpp"

namespace norvane {

// A missing, unreadable or malformed file and one with another id all give nullopt alike.
std::optional<PackageManifest> read_installed_manifest(const std::filesystem::path& folder,
                                                       std::string_view package_id) {
  std::ifstream in(folder / L"manifest.json", std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // bad() catches a read error during the full read; reaching end of file does not count.
  if (in.bad()) return std::nullopt;
  auto manifest = read_package_manifest(text);
  if (!manifest || manifest->id != package_id) return std::nullopt;
  // An edited kept manifest must not name another product's entry or files.
  if (!check_manifest_names(*manifest)) return std::nullopt;
  return std::move(*manifest);
}

// Returns the first match in listing order; entries that are not folders are skipped.
std::optional<FoundPackage> find_installed_package(const std::filesystem::path& folder, std::string_view package_id) {
  // A folder that cannot be listed holds no package.
  auto entries = list_folder(folder);
  if (!entries) return std::nullopt;
  for (const auto& entry : *entries) {
    if (!entry.folder) continue;
    auto install = folder / entry.name;
    if (auto manifest = read_installed_manifest(install, package_id)) return FoundPackage{std::move(*manifest), install};
  }
  return std::nullopt;
}

// Recursive: a folder's contents are planned before the folder itself, so its step runs after
// theirs.
void add_path_removal_steps(Plan& plan, const SharedStepStatus& status, const std::string& text,
                            const std::filesystem::path& base, const std::filesystem::path& relative) {
  auto full = base / relative;
  // A path absent at planning time gets no step.
  if (!path_exists(full)) return;
  // A folder that cannot be listed whole cannot be removed whole: its own
  // step reports that as an IO error.
  std::optional<Error> listing_error;
  // Only what is_plain_folder accepts is descended into; anything else gets a single step of its
  // own.
  if (is_plain_folder(full)) {
    auto entries = list_folder(full);
    // On a listing failure no children are planned, and the folder's step fails with the stored
    // error when it runs.
    if (!entries) listing_error = entries.error();
    for (const auto& entry : entries ? *entries : std::vector<FolderEntry>{}) {
      // A name that is not valid Unicode cannot be shown or planned.
      std::filesystem::path name(entry.name);
      if (!path_to_utf8_strict(name)) continue;
      add_path_removal_steps(plan, status, text, base, relative / name);
    }
  }
  // Listed entries are our own, so the relative path stays inside the base.
  std::string shown = path_to_utf8(relative);
  // The step text shows the relative path, not the full one.
  plan.push_back(InstallStep{fill_step_text(text, shown), status,
                             [base, relative, listing_error]() -> VoidResult {
                               if (listing_error) return fail(*listing_error);
                               return remove_with_retry(base, relative);
                             },
                             step_weight::remove_file});
}

namespace {

// Held by one shared pointer across every file step; each step adds only its index.
struct RemovedFiles {
  std::filesystem::path install_folder;
  std::vector<std::string> target_paths;
};

// Which of the optional last rows removal_steps adds; by default all except the Extension folder.
struct RemovalRows {
  bool extension_folder = false;
  bool kept_manifest = true;
  bool uninstall_entry = true;
};

// The check below runs before any step is made, so the later dereference of file_target cannot
// fail.
Result<Plan> removal_steps(const PackageManifest& manifest, const std::filesystem::path& install_folder,
                           const Localization& ui_texts, bool all_users, RemovalRows rows) {
  // A kept manifest can be edited: every path in it must stay in its folder.
  for (const auto& component : manifest.components)
    for (const auto& file : component.files)
      if (auto checked = file_target(install_folder, file.target_path); !checked) return fail(checked.error());

  auto status = step_status(manifest, tint_of(manifest.color));
  Plan plan;
  auto add = [&](std::string description, std::uint32_t weight, StepAction action) {
    plan.push_back(InstallStep{std::move(description), status, std::move(action), weight});
  };
  struct Program {
    const PackageComponent* component;
    const PackageFile* file;
    std::filesystem::path path;
    std::string display_name;
  };
  std::vector<Program> programs;
  for (const auto& component : manifest.components) {
    if (const PackageFile* exe = first_exe_file(component))
      programs.push_back({&component, exe, *file_target(install_folder, exe->target_path),
                          component_display_name(component, manifest)});
  }

  // Only auto-registered programs that exist on disk are unregistered.
  for (const auto& p : programs) {
    std::error_code ec;
    if (p.component->auto_register && std::filesystem::exists(p.path, ec))
      add(step_description(ui_texts, UiText::StoppingUnregistering, p.display_name), step_weight::unregister_component,
          [program = p.path, all_users]() { return unregister_component_step(program, all_users); });
  }
  // Each program gets a stop step, whether or not it exists.
  for (const auto& p : programs)
    add(step_description(ui_texts, UiText::Stopping, p.display_name), step_weight::stop_component,
        [program = p.path]() { return kill_processes_step(program); });
  // The value and the shortcut were named in the UI language of the run that
  // installed them, which need not be this one's: every name goes.
  for (const auto& p : programs) {
    if (p.component->is_startup)
      add(step_description(ui_texts, UiText::UnregisteringStartup, p.display_name), step_weight::delete_startup,
          [names = component_display_names(*p.component, manifest), all_users]() -> VoidResult {
            // Names are deleted in order; the first failure ends the step.
            for (const auto& name : names)
              if (auto deleted = delete_startup_step(name, all_users); !deleted) return deleted;
            return {};
          });
  }
  for (const auto& p : programs) {
    if (p.component->start_menu_shortcut) {
      add(step_description(ui_texts, UiText::UnregisteringStartMenu, shortcut_name(*p.component, *p.file)),
          step_weight::remove_shortcut,
          [names = shortcut_names(*p.component, *p.file), publisher = manifest.publisher, all_users]() {
            // A shortcut name that fails to be removed is ignored, and the step always succeeds.
            for (const auto& name : names) (void)remove_shortcut_step(name, publisher, all_users);
            return VoidResult{};
          });
    }
  }
  // One copy of the folder and the paths for every file's step.
  auto files = std::make_shared<RemovedFiles>();
  files->install_folder = install_folder;
  for (const auto& component : manifest.components)
    for (const auto& file : component.files) files->target_paths.push_back(file.target_path);
  plan.reserve(plan.size() + files->target_paths.size() + 8);
  // One step per file, in component order; a path shared by two components gets two steps.
  for (std::uint32_t i = 0; i < files->target_paths.size(); ++i)
    add(step_description(ui_texts, UiText::RemovingFile, files->target_paths[i]), step_weight::remove_file,
        [files, i]() { return remove_file_step(files->install_folder, files->target_paths[i]); });
  // The step text keeps its "{}" for add_path_removal_steps, which fills in each path.
  if (rows.extension_folder)
    add_path_removal_steps(plan, status, std::string(localized_text(ui_texts, UiText::RemovingFile)),
                           install_folder, L"Extension");
  if (rows.kept_manifest)
    add(step_description(ui_texts, UiText::RemovingFile, "manifest.json"), step_weight::remove_kept_manifest,
        [install_folder]() { return remove_manifest_step(install_folder); });
  if (rows.uninstall_entry)
    add(step_description(ui_texts, UiText::RemovingUninstall), step_weight::delete_uninstall_entry,
        [name = compact_name(manifest), all_users]() { return delete_uninstall_entry_step(name, all_users); });
  return plan;
}

}  // namespace

// A full removal: every row, with the Extension folder as the caller chooses.
Result<Plan> plan_removal(const PackageManifest& manifest, const std::filesystem::path& install_folder,
                          const Localization& ui_texts, bool all_users, bool include_extension_folder) {
  return removal_steps(manifest, install_folder, ui_texts, all_users, {include_extension_folder, true, true});
}

Result<ReplacedRemoval> plan_replaced_removal(const PackageManifest& manifest,
                                              const std::filesystem::path& install_folder,
                                              const Localization& ui_texts, bool all_users, bool keep_manifest) {
  // No Extension folder and no Uninstall entry here. The kept manifest is left out when
  // keep_manifest is true.
  auto removal = removal_steps(manifest, install_folder, ui_texts, all_users, {false, !keep_manifest, false});
  if (!removal) return fail(removal.error());
  // The returned entry step shares the removal's status; only a removal without any step needs a
  // new one.
  auto status = removal->empty() ? step_status(manifest, tint_of(manifest.color)) : removal->front().status;
  InstallStep entry{step_description(ui_texts, UiText::RemovingUninstall), status,
                    [name = compact_name(manifest), all_users]() { return delete_uninstall_entry_step(name, all_users); },
                    step_weight::delete_uninstall_entry};
  return ReplacedRemoval{std::move(*removal), std::move(entry)};
}

}  // namespace norvane
