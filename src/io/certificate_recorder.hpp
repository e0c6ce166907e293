// The account check's server-certificate verifier: it records every
// end-entity certificate a new TLS connection presents, then verifies it as
// the system does. WinHTTP's own check is switched off for such requests, so
// the certificate can be read even when it would be refused.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "error.hpp"

namespace norvane {

// PEM texts of the recorded certificates, in the order seen. Shared between
// the verifier (the client's threads) and whoever reads them afterwards.
class CertificateList {
 public:
  void append(std::string pem);
  std::vector<std::string> all() const;
  std::optional<std::string> last() const;

 private:
  mutable std::shared_mutex lock_;
  std::vector<std::string> texts_;
};

// "-----BEGIN CERTIFICATE-----\n" + Base64 of `der` on one line + "\n" +
// "-----END CERTIFICATE-----\n".
std::string certificate_pem(std::span<const std::uint8_t> der);

class CertificateResolver {
 public:
  static constexpr std::string_view name = "CertificateResolver";

  explicit CertificateResolver(std::shared_ptr<CertificateList> list);

  // Readies a WinHTTP request handle: a fresh connection for every request
  // (each one is recorded), no redirects (a redirected connection would not
  // pass through `admit` before its request went out), and WinHTTP's own
  // certificate check off so the handshake completes.
  VoidResult arm(void* request) const;

  // After the handshake and before any request body: records the server's
  // certificate and verifies it for `server_name`. An error means the
  // request must end here.
  VoidResult admit(void* request, std::wstring_view server_name) const;

 private:
  std::shared_ptr<CertificateList> list_;
};

}  // namespace norvane
