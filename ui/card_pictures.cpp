/*
 * Maps each card picture to its built-in encoded bytes and decodes them on every call, ending the
 * process if decoding fails. It also maps each outcome of the account check to one of these
 * pictures.
 */
#include "ui/card_pictures.hpp"

#include <cstdio>
#include <cstdlib>
#include <span>

// These global functions return the encoded bytes of one picture each.
std::span<const unsigned char> ui_picture_account();
std::span<const unsigned char> ui_picture_key();
std::span<const unsigned char> ui_picture_ok();
std::span<const unsigned char> ui_picture_ko();
std::span<const unsigned char> ui_picture_alert();
std::span<const unsigned char> ui_picture_lock_off();
std::span<const unsigned char> ui_picture_lan_disconnect();

namespace norvane::ui {

namespace {
std::span<const unsigned char> bytes_of(CardPicture picture) {
  switch (picture) {
    case CardPicture::Account: return ui_picture_account();
    case CardPicture::Key: return ui_picture_key();
    case CardPicture::Ok: return ui_picture_ok();
    case CardPicture::Ko: return ui_picture_ko();
    case CardPicture::Alert: return ui_picture_alert();
    case CardPicture::LockOff: return ui_picture_lock_off();
    case CardPicture::LanDisconnect: return ui_picture_lan_disconnect();
  }
  // A value outside the enumeration reaches this line and yields an empty span.
  return {};
}
}  // namespace

tk::Picture card_picture(CardPicture picture) {
  auto decoded = tk::Picture::decode(bytes_of(picture));
  // The pictures are built in: one that does not decode is a build fault.
  if (!decoded) {
    std::fputs("A built-in card picture does not decode\n", stderr);
    // Aborting here means every caller receives a decoded picture.
    std::abort();
  }
  return *decoded;
}

tk::Picture status_picture(CredentialsStatus status) {
  switch (status) {
    case CredentialsStatus::Accepted: return card_picture(CardPicture::Ok);
    case CredentialsStatus::Refused: return card_picture(CardPicture::Ko);
    case CredentialsStatus::UnsafeConnection: return card_picture(CardPicture::LockOff);
    case CredentialsStatus::CannotConnect: return card_picture(CardPicture::LanDisconnect);
    case CredentialsStatus::OtherError: return card_picture(CardPicture::Alert);
    case CredentialsStatus::None: break;
  }
  // `None`, and any value not listed in the switch, give a default-constructed picture.
  return {};
}

}  // namespace norvane::ui
