/*
 * Reads the user's AppsUseLightTheme DWORD: 0 means dark, and any other value or a failed read
 * means light.
 */
#include "toolkit/palette.hpp"

#include <windows.h>

namespace tk {

ColorScheme system_color_scheme() {
  DWORD value = 1, size = sizeof(value);
  LSTATUS s = RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                           L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size);
  if (s != ERROR_SUCCESS) return ColorScheme::Light;
  return value == 0 ? ColorScheme::Dark : ColorScheme::Light;
}

}  // namespace tk
