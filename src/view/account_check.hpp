// One check of an account against the key server: the server's certificate
// answer, then the login, over an HTTPS client made for this check alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/crypto.hpp"

namespace norvane {

// The numbering is the check's own; the window shows it as a
// CredentialsStatus.
enum class CheckOutcome : std::uint8_t {
  Accepted = 0,          // the login answered 200 to 299
  Refused = 1,           // 401
  UnsafeConnection = 2,  // 403: something stands between us and the server
  NoLoginBody = 3,       // nothing could be sent: no login request went out
  Failed = 4,            // any other status, or any failure on the way
};

struct PendingCheck {
  std::string account;
  std::string password;
  // The configured authentication key; only the first check carries it.
  std::optional<Bytes> key;
};

// `host`: the key server's host name, a ":port" after it where it has one.
// Blocks for up to 30 s per request; prints one trace line that names the
// account and only the password's length.
CheckOutcome run_account_check(std::string_view host, const PendingCheck& check);

}  // namespace norvane
