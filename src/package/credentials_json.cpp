/*
 * Builds the login JSON by string concatenation. The secret goes in as Base64 and the transport
 * certificate JSON-escaped or as null, while the realm, request id and server certificates are
 * inserted verbatim, so they must already be valid inside a JSON string or as JSON.
 */
#include "package/credentials_json.hpp"

#include <nlohmann/json.hpp>

#include "util/crypto.hpp"

namespace norvane {

std::string credentials_json(std::string_view realm, std::span<const std::uint8_t> secret,
                             std::string_view server_certificates,
                             const std::optional<std::string>& transport_certificate, std::string_view request_id) {
  std::string text = R"({ "authenticationKey": { "realm": ")";
  text += realm;
  text += R"(", "password": ")";
  text += base64_encode(secret);
  text += R"(" }, "serverCertificates": )";
  text += server_certificates;
  text += R"(, "serverTransportCertificatePem": )";
  text += transport_certificate ? nlohmann::json(*transport_certificate).dump() : "null";
  text += R"(, "requestID": ")";
  text += request_id;
  text += R"(" })";
  return text;
}

}  // namespace norvane
