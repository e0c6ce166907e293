/*
 * Hooks a WinHTTP request so that, once the TLS handshake is done and before any byte is sent, the
 * server's certificate is read, appended as PEM to a shared list and verified with the system
 * chain engine. arm sets the request's options and installs a status callback that gets the
 * CertificateCheck through the request's context value. The callback calls admit; on a refusal it
 * stores the error in the check and closes the handle to cancel the request. The list guards its
 * texts with a reader-writer lock, so the recording threads and later readers can work side by
 * side.
 */
#include "io/certificate_recorder.hpp"

#include <windows.h>
#include <wincrypt.h>
#include <winhttp.h>

#include <mutex>

#include "util/crypto.hpp"
#include "util/strings.hpp"

namespace norvane {

namespace {

struct ContextDeleter {
  void operator()(const CERT_CONTEXT* context) const { CertFreeCertificateContext(context); }
};
struct ChainDeleter {
  void operator()(const CERT_CHAIN_CONTEXT* chain) const { CertFreeCertificateChain(chain); }
};

// Reported with WinHTTP's secure-failure code, so callers see it as a TLS failure.
Error untrusted(std::wstring_view server_name, std::string reason) {
  return Error::http(ERROR_WINHTTP_SECURE_FAILURE,
                     "the certificate of " + to_utf8(server_name) + " is not trusted: " + std::move(reason));
}

// The system's standard verification: a chain through the presented
// intermediates to a trusted root, valid now, for server authentication,
// naming `server_name`.
VoidResult verify(const CERT_CONTEXT* certificate, std::wstring_view server_name) {
  // A writable copy, since the usage array holds non-const char pointers.
  char server_auth[] = szOID_PKIX_KP_SERVER_AUTH;
  char* usages[] = {server_auth};
  CERT_CHAIN_PARA para{};
  para.cbSize = sizeof para;
  // With AND and a single usage, the chain must allow server authentication.
  para.RequestedUsage.dwType = USAGE_MATCH_TYPE_AND;
  para.RequestedUsage.Usage.cUsageIdentifier = 1;
  para.RequestedUsage.Usage.rgpszUsageIdentifier = usages;
  const CERT_CHAIN_CONTEXT* raw_chain = nullptr;
  // The certificate's own store supplies the intermediates the server presented.
  if (!CertGetCertificateChain(nullptr, certificate, nullptr, certificate->hCertStore, &para, 0, nullptr,
                               &raw_chain)) {
    return fail(untrusted(server_name, "no chain could be built (" + std::to_string(GetLastError()) + ")"));
  }
  std::unique_ptr<const CERT_CHAIN_CONTEXT, ChainDeleter> chain(raw_chain);
  // Some policy checks accept a chain that ends short of a trusted root; the
  // chain's own status says so.
  if (DWORD status = chain->TrustStatus.dwErrorStatus; status != CERT_TRUST_NO_ERROR) {
    return fail(untrusted(server_name, "chain status " + std::to_string(status)));
  }
  std::wstring name(server_name);
  SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl{};
  ssl.cbSize = sizeof ssl;
  ssl.dwAuthType = AUTHTYPE_SERVER;
  // Copied into a wstring because the policy takes a mutable, null-terminated pointer, and a
  // string_view need not be terminated.
  ssl.pwszServerName = name.data();
  CERT_CHAIN_POLICY_PARA policy{};
  policy.cbSize = sizeof policy;
  policy.pvExtraPolicyPara = &ssl;
  CERT_CHAIN_POLICY_STATUS result{};
  result.cbSize = sizeof result;
  if (!CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain.get(), &policy, &result)) {
    return fail(untrusted(server_name, "the policy check failed (" + std::to_string(GetLastError()) + ")"));
  }
  // The call can succeed while the policy rejects, as on a name mismatch; that shows in dwError.
  if (result.dwError != 0) return fail(untrusted(server_name, "policy error " + std::to_string(result.dwError)));
  return {};
}

}  // namespace

void CertificateList::append(std::string pem) {
  // The writer takes an exclusive lock; all and last take shared locks and return copies, so
  // nothing refers into the list after the lock is released.
  std::unique_lock guard(lock_);
  texts_.push_back(std::move(pem));
}

std::vector<std::string> CertificateList::all() const {
  std::shared_lock guard(lock_);
  return texts_;
}

std::optional<std::string> CertificateList::last() const {
  std::shared_lock guard(lock_);
  if (texts_.empty()) return std::nullopt;
  return texts_.back();
}

std::string certificate_pem(std::span<const std::uint8_t> der) {
  // E.g. the bytes 01 02 03 give AQID between the two markers.
  return "-----BEGIN CERTIFICATE-----\n" + base64_encode(der) + "\n-----END CERTIFICATE-----\n";
}

CertificateResolver::CertificateResolver(std::shared_ptr<CertificateList> list) : list_(std::move(list)) {}

namespace {

// WinHTTP reports the request about to go out once the handshake is done and
// the server's certificate can be read; nothing of the request is sent yet.
void CALLBACK on_request_status(HINTERNET request, DWORD_PTR context, DWORD status, void*, DWORD) {
  auto* check = reinterpret_cast<CertificateCheck*>(context);
  // Only the sending-request notice is acted on, and a check already refused is not run again.
  if (status != WINHTTP_CALLBACK_STATUS_SENDING_REQUEST || !check || check->refused) return;
  auto admitted = check->resolver->admit(request, check->server_name);
  if (admitted) return;
  // Set before the close, so the caller, seeing the request fail, finds the reason here.
  check->refused = admitted.error();
  // Closing the handle here cancels the request before it is written.
  WinHttpCloseHandle(request);
}

}  // namespace

VoidResult CertificateResolver::arm(void* request, CertificateCheck& check) const {
  check.resolver = this;
  // Without keep-alive each request does its own handshake and so passes through the callback.
  DWORD no_reuse = WINHTTP_DISABLE_KEEP_ALIVE;
  DWORD never = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
  // The check's address is the context value passed to the callback, so the check must outlive the
  // request handle.
  DWORD_PTR context = reinterpret_cast<DWORD_PTR>(&check);
  if (!WinHttpSetOption(request, WINHTTP_OPTION_DISABLE_FEATURE, &no_reuse, sizeof no_reuse) ||
      !WinHttpSetOption(request, WINHTTP_OPTION_REDIRECT_POLICY, &never, sizeof never) ||
      !WinHttpSetOption(request, WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof context) ||
      WinHttpSetStatusCallback(request, on_request_status, WINHTTP_CALLBACK_FLAG_SEND_REQUEST, 0) ==
          WINHTTP_INVALID_STATUS_CALLBACK) {
    return fail(Error::http(GetLastError(), "the request could not be readied for certificate checks"));
  }
  return {};
}

VoidResult CertificateResolver::admit(void* request, std::wstring_view server_name) const {
  const CERT_CONTEXT* raw = nullptr;
  // The option returns a pointer, so the pointer itself is the buffer.
  DWORD size = sizeof raw;
  if (!WinHttpQueryOption(request, WINHTTP_OPTION_SERVER_CERT_CONTEXT, &raw, &size) || !raw) {
    return fail(untrusted(server_name, "the server presented no certificate"));
  }
  // The returned context is a reference that this code must free.
  std::unique_ptr<const CERT_CONTEXT, ContextDeleter> certificate(raw);
  // Recorded before verification, so refused certificates are listed too.
  list_->append(certificate_pem({certificate->pbCertEncoded, certificate->cbCertEncoded}));
  return verify(certificate.get(), server_name);
}

}  // namespace norvane
