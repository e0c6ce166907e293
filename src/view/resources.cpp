/*
 * Fills the window's shared resources: the UI texts in the user's preferred languages, the decoded
 * embedded icon, and a handler that opens an address by starting it as a process. A missing text
 * or an undecodable icon ends the program. Every call through the handler shares one ProcessWatch.
 */
#include "view/resources.hpp"

#include <cstdint>
#include <memory>
#include <utility>

#include "io/console.hpp"
#include "io/handle.hpp"
#include "io/path.hpp"
#include "io/process.hpp"
#include "io/process_result_pipe.hpp"
#include "io/process_watch.hpp"
#include "localization/localization.hpp"
#include "ui/embedded_assets.hpp"

namespace norvane {

ui::UiTexts localized_ui_texts(const std::vector<std::string>& language_tags) {
  const Localization table = ui_texts();
  auto text = [&](UiText id) {
    auto found = get_text(table, std::to_underlying(id), language_tags);
    // Every window text must be found for the given tags. One absent text is fatal rather than an
    // empty label.
    if (!found) fatal("A UI text of the window is missing");
    return std::string(*found);
  };
  return ui::UiTexts{
      .account_placeholder = text(UiText::AccountPlaceholder),
      .account_label = text(UiText::AccountLabel),
      .cancel_label = text(UiText::CancelLabel),
      .loading_text = text(UiText::LoadingText),
      .select_components_text = text(UiText::SelectComponentsText),
      .configure_label = text(UiText::ConfigureLabel),
      .reinstall_text = text(UiText::ReinstallText),
      .install_title = text(UiText::InstallTitle),
      .uninstall_title = text(UiText::UninstallTitle),
      .exit_label = text(UiText::ExitLabel),
      .additional_modules_text = text(UiText::AdditionalModulesText),
      .install_label = text(UiText::InstallLabel),
      .kept_text = text(UiText::KeptText),
      .manual_installation_text = text(UiText::ManualInstallationText),
      .all_users_label = text(UiText::AllUsersLabel),
      .this_user_only_label = text(UiText::ThisUserOnlyLabel),
      .install_for_label = text(UiText::InstallForLabel),
      .key_configured_text = text(UiText::KeyConfiguredText),
      .password_placeholder = text(UiText::PasswordPlaceholder),
      .password_label = text(UiText::PasswordLabel),
      .dependencies_text = text(UiText::DependenciesText),
      .upgrade_from_text = text(UiText::UpgradeFromText),
      .errors_text = text(UiText::ErrorsText),
      .success_text = text(UiText::SuccessText),
      .finished_text = text(UiText::FinishedText),
  };
}

void apply_resources(ui::SharedGlobals& globals) {
  ui::Resources& resources = globals.resources;
  resources.texts = localized_ui_texts(user_preferred_languages());
  auto icon = tk::Picture::decode(norvane_setup_icon());
  if (!icon) fatal("The embedded icon cannot be decoded");
  resources.icon = *icon;
  // The watch goes with the window's resources.
  auto watch = std::make_shared<ProcessWatch>();
  // The lambda holds a shared_ptr to the watch, so the watch lives as long as the handler.
  resources.open_url = [watch](std::string address) { open_url(address, *watch); };
}

void open_url(const std::string& address, ProcessWatch& watch) {
  ProcessResultPipe pipe = create_process_result_pipe();
  // A NUL would cut the address short: the shell is not asked at all.
  if (address.find('\0') != std::string::npos) {
    // Only the text before the first NUL is traced, with empty arguments, and nothing is started.
    trace(start_trace_line("", path_from_utf8(address.substr(0, address.find('\0'))), ""));
    return;
  }
  auto running = start_process(path_from_utf8(address), "", false, true);
  // An address that cannot be started returns silently: there is no trace and no watch, and the
  // pipe is dropped here.
  if (!running) return;
  // The outcome is of no use; the result file goes once the program ended.
  watch.watch(std::move(running->process), std::move(pipe));
}

}  // namespace norvane
