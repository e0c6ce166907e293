// The login body that proves an authentication key to the key server,
// together with the certificates the client saw on its connection.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace norvane {

// `server_certificates` is inserted as it is (it is JSON already); the realm
// and request id too (a word and decimal digits). The secret goes as Base64.
std::string credentials_json(std::string_view realm, std::span<const std::uint8_t> secret,
                             std::string_view server_certificates,
                             const std::optional<std::string>& transport_certificate, std::string_view request_id);

}  // namespace norvane
