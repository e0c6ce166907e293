/*
 * Splits a selected installation into two child runs of this program: an elevated one for
 * system-wide prerequisites and all-users packages, then a per-user one for the rest. Each child
 * gets an argument line naming its prerequisites, packages, extensions, source, channel and its
 * slice of the progress bar. The per-user run follows only a successful, finished elevated run.
 * Both runs' result entries are merged into one map.
 */
#include "installer/run/child_setup.hpp"

#include "arguments.hpp"
#include "installer/actions/component_registration.hpp"
#include "package/install_scope.hpp"
#include "util/strings.hpp"

namespace norvane {

std::string child_argument_line(const std::vector<Prerequisite>& prerequisites,
                                const std::vector<PackageManifest>& packages, bool elevated,
                                std::uint32_t progress_min, std::uint32_t progress_max,
                                const InstallerContext& context, bool silent) {
  // Only the selected extensions of packages in this run are passed, in package order, so each
  // child gets just the extensions of its own packages.
  std::vector<std::string> extension_ids;
  for (const auto& package : packages)
    for (const auto& id : context.selected_extensions)
      if (id.package_id == package.id) extension_ids.push_back(id.to_text());

  std::string line;
  line += progress_min_fragment;
  line += std::to_string(progress_min);
  line += progress_max_fragment;
  line += std::to_string(progress_max);
  line += source_fragment;
  // A folder source may hold a blank; unquoted, the child would read another source.
  line += quote_argument(context.source);
  line += channel_fragment;
  line += channel_name(context.channel);
  append_current_user_arg(line, elevated);
  if (!prerequisites.empty()) {
    std::vector<std::string> ids;
    for (const auto& p : prerequisites) ids.push_back(p.id);
    line += install_prerequisites_fragment;
    line += join(ids, ",");
  }
  if (!extension_ids.empty()) {
    line += install_extensions_fragment;
    line += join(extension_ids, ",");
  }
  if (!packages.empty()) {
    std::vector<std::string> refs;
    // Each package goes as "id/version", so the child fetches that exact manifest instead of
    // looking up the latest version.
    for (const auto& p : packages) refs.push_back(p.id + "/" + p.version);
    line += install_fragment;
    line += join(refs, ",");
  }
  // Credentials are passed only when some component of these packages registers an account.
  bool needs_account = false;
  for (const auto& p : packages)
    for (const auto& c : p.components) needs_account = needs_account || c.register_account;
  if (needs_account)
    append_credential_args(line, context.account, context.password, context.token, context.override_account);
  if (silent) append_silent_arg(line);
  return line;
}

Result<ProcessResult> run_child_setup(const std::vector<Prerequisite>& prerequisites,
                                      const std::vector<PackageManifest>& packages, bool elevated,
                                      std::uint32_t progress_min, std::uint32_t progress_max,
                                      const InstallerContext& context, bool silent) {
  if (prerequisites.empty() && packages.empty()) return ProcessResult{};
  return run_self(child_argument_line(prerequisites, packages, elevated, progress_min, progress_max, context, silent),
                  elevated);
}

std::uint32_t elevated_share(std::size_t system_prerequisites, std::size_t all_users_packages,
                             std::size_t prerequisites, std::size_t selected) {
  // Example: 1 system prerequisite and 2 all-users packages out of 3 prerequisites and 5
  // selections give 300 / 8 = 37 percent, rounded down. With nothing at all, the share is 0 and no
  // division happens.
  std::size_t all = prerequisites + selected;
  if (all == 0) return 0;
  return static_cast<std::uint32_t>((system_prerequisites + all_users_packages) * 100 / all);
}

SelectedPackages split_selected_packages(const InstallerContext& context) {
  SelectedPackages split;
  for (const auto& package : context.packages) {
    // A package missing from the selection is skipped. Otherwise the package and its selection
    // value decide whether the current-user scope is allowed; if it is not, the package goes to
    // all users.
    auto selected = context.selection.find(package.id);
    if (selected == context.selection.end()) continue;
    (allowed_current_user(package, selected->second) ? split.current_user : split.all_users).push_back(package);
  }
  return split;
}

Result<InstallationOutcome> run_installation_outcome(const InstallerContext& context, bool silent) {
  std::vector<Prerequisite> system_prerequisites;
  std::vector<Prerequisite> user_prerequisites;
  auto prerequisites = selection_prerequisites(context);
  for (auto& p : prerequisites) (p.system_wide ? system_prerequisites : user_prerequisites).push_back(p);

  auto [all_users_packages, current_user_packages] = split_selected_packages(context);

  InstallationOutcome outcome;
  // With nothing to install, no child is started and the outcome has exit codes 0 and an empty
  // map.
  if (prerequisites.empty() && all_users_packages.empty() && current_user_packages.empty()) return outcome;

  std::uint32_t v = elevated_share(system_prerequisites.size(), all_users_packages.size(), prerequisites.size(),
                                   context.selection.size());
  // The elevated run covers 0 to v and the per-user run covers v to 100, so the two children share
  // one progress bar.
  auto elevated = run_child_setup(system_prerequisites, all_users_packages, true, 0, v, context, silent);
  if (!elevated) return fail(elevated.error());
  outcome.elevated_exit_code = elevated->exit_code;
  for (auto& [name, value] : elevated->results) insert_result_value(outcome.results, name, value);

  // An elevated child that died on the way may still read as exit code 0.
  if (elevated->exit_code == 0 && elevated->finished) {
    auto user = run_child_setup(user_prerequisites, current_user_packages, false, v, 100, context, silent);
    if (!user) return fail(user.error());
    outcome.user_exit_code = user->exit_code;
    for (auto& [name, value] : user->results) insert_result_value(outcome.results, name, value);
  }

  // When the elevated run fails, the per-user run is skipped and its code stays 0, so the sum is
  // the failing run's code. For example, codes 0 and 101 sum to 101, which adds an "err" entry
  // from exit_code_error.
  std::uint32_t sum = outcome.elevated_exit_code + outcome.user_exit_code;
  if (sum >= 100 && sum <= 102) insert_result_value(outcome.results, "err", exit_code_error(sum)->to_string());
  return outcome;
}

Result<ResultMap> run_installation(const InstallerContext& context, bool silent) {
  auto outcome = run_installation_outcome(context, silent);
  if (!outcome) return fail(outcome.error());
  return std::move(outcome->results);
}

}  // namespace norvane
