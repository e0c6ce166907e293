/*
 * The process token's TokenElevation flag is read once, and the answer is kept in a function-local
 * static. The language initializes that static only once, even when threads call at the same time.
 */
#include "io/elevation.hpp"

#include <windows.h>

#include "io/handle.hpp"

namespace norvane {
namespace {

bool query_elevation() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  // From here on, owned closes the token on every return path.
  OwnedHandle owned(token);
  TOKEN_ELEVATION elevation{};
  DWORD size = 0;
  if (!GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size)) return false;
  return elevation.TokenIsElevated != 0;
}

}  // namespace

bool is_elevated() {
  static const bool elevated = query_elevation();
  return elevated;
}

}  // namespace norvane
