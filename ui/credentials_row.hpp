// A card's credentials row: account icon and field, key icon and password
// field, and the status icons, inside a focus scope that pastes on
// Shift+Insert into whichever field has the focus.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "toolkit/focus_scope.hpp"
#include "ui/row_records.hpp"

namespace norvane::ui {

struct CredentialsTexts {
  std::function<std::string()> account_placeholder, password_placeholder, key_configured;
};

// `edited` receives the current text of the account field and of the password
// field after every change of either by the user. Elements named
// "account_icon", "account_field", "key_icon", "password_field" and those of
// the status icons.
std::unique_ptr<tk::FocusScope> make_credentials_row(
    const tk::Property<ComponentEntry>& entry, std::function<CredentialsStatus()> status, CredentialsTexts texts,
    std::function<void(const std::string& account, const std::string& password)> edited);

}  // namespace norvane::ui
