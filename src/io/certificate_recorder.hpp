// The account check's server-certificate verifier: it records every
// end-entity certificate a new TLS connection presents, then verifies it as
// the system does, before the request's first byte is sent. WinHTTP's own
// check stays on: a certificate it refuses never reaches the verifier.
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

class CertificateResolver;

// The check of one request's server certificate; lives as long as the
// request handle it is armed on.
struct CertificateCheck {
  const CertificateResolver* resolver = nullptr;
  std::wstring server_name;
  // Set when the certificate was refused; the request handle was then closed
  // before its first byte went out, and is no longer the caller's to close.
  std::optional<Error> refused;
};

class CertificateResolver {
 public:
  static constexpr std::string_view name = "CertificateResolver";

  explicit CertificateResolver(std::shared_ptr<CertificateList> list);

  // Readies a WinHTTP request handle: a fresh connection for every request
  // (each one is recorded), no redirects (a redirected request would meet a
  // server the check never saw), WinHTTP's own certificate checks kept as a
  // second line, and `check` called when the handshake is done and before
  // any byte of the request is sent.
  VoidResult arm(void* request, CertificateCheck& check) const;

  // Records the server's certificate and verifies it for `server_name`. An
  // error means the request must end here.
  VoidResult admit(void* request, std::wstring_view server_name) const;

 private:
  std::shared_ptr<CertificateList> list_;
};

}  // namespace norvane
