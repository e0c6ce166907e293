// The window's fixed wording: one record, replaced whole, compared field by
// field so that only what depends on a changed text is refreshed.
#pragma once

#include <string>

namespace norvane::ui {

// Field order is fixed; src/view/resources.cpp names the UI text of each
// field.
struct UiTexts {
  std::string account_placeholder;
  std::string account_label;
  std::string cancel_label;
  std::string loading_text;
  std::string select_components_text;
  std::string configure_label;
  std::string reinstall_text;
  std::string install_title;
  std::string uninstall_title;
  std::string exit_label;
  std::string additional_modules_text;
  std::string install_label;
  std::string kept_text;
  std::string manual_installation_text;
  std::string all_users_label;
  std::string this_user_only_label;
  std::string install_for_label;
  std::string key_configured_text;
  std::string password_placeholder;
  std::string password_label;
  std::string dependencies_text;
  std::string upgrade_from_text;
  std::string errors_text;
  std::string success_text;
  std::string finished_text;
  friend bool operator==(const UiTexts&, const UiTexts&) = default;
};

}  // namespace norvane::ui
