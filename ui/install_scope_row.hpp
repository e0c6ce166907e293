// A card's install-scope row: the "Install for" label, then the scope choice
// when the package allows both scopes, or the fixed text of the one it
// allows, or nothing more when it allows neither.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "toolkit/layout.hpp"
#include "ui/row_records.hpp"

namespace norvane::ui {

struct InstallScopeTexts {
  std::function<std::string()> install_for, all_users, this_user_only;
};

// `chosen` receives whether the user chose "this user only". Elements named
// "scope_label", "scope_choice", "scope_all_users" and "scope_this_user".
std::unique_ptr<tk::HorizontalLayout> make_install_scope_row(const tk::Property<ComponentEntry>& entry,
                                                             InstallScopeTexts texts,
                                                             std::function<void(bool current_user)> chosen);

}  // namespace norvane::ui
