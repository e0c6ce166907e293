// The pictures a component card shows: the account and key icons in front of
// the credential fields and one picture per outcome of the account check.
#pragma once

#include <cstdint>

#include "toolkit/image.hpp"
#include "ui/row_records.hpp"

namespace norvane::ui {

enum class CardPicture : std::uint8_t { Account, Key, Ok, Ko, Alert, LockOff, LanDisconnect };

tk::Picture card_picture(CardPicture picture);

// The picture of a check outcome; empty for None (and the unused value 1).
tk::Picture status_picture(CredentialsStatus status);

}  // namespace norvane::ui
