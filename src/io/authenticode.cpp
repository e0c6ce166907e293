/*
 * Verifies a file's Authenticode signature with WinVerifyTrust, then checks the signing
 * certificate from the state that call keeps open. Its subject common name must equal the expected
 * signer, and a chain built from it must have no trust error and pass the Authenticode chain
 * policy. Each refusal comes back as a readable reason with the system's code in hex; nullopt
 * means accepted. A scope object closes the verification state on every return after the first
 * call.
 */
#include "io/authenticode.hpp"

#include <windows.h>
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <cstdio>

#include "util/strings.hpp"

namespace norvane {
namespace {

std::string hex(std::uint32_t code) {
  char buffer[16];
  // Eight hex digits after 0x, e.g. 5 gives 0x00000005; the ten characters and terminator fit in
  // 16 bytes.
  std::snprintf(buffer, sizeof buffer, "0x%08x", code);
  return buffer;
}

// Closes the verification state on every way out.
class TrustState {
 public:
  explicit TrustState(WINTRUST_DATA& data) : data_(data) {}
  // Closing with the same data and action frees what the verify call kept in hWVTStateData; it
  // runs whether or not the file verified.
  ~TrustState() {
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    data_.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data_);
  }
  TrustState(const TrustState&) = delete;
  TrustState& operator=(const TrustState&) = delete;

 private:
  WINTRUST_DATA& data_;
};

std::wstring subject_common_name(PCCERT_CONTEXT certificate) {
  wchar_t name[512] = {};
  // The count includes the terminating null, so 1 or less means no name; a longer name is cut to
  // fit the 512-character buffer.
  DWORD n = CertGetNameStringW(certificate, CERT_NAME_ATTR_TYPE, 0, const_cast<char*>(szOID_COMMON_NAME), name, 512);
  return n > 1 ? std::wstring(name, n - 1) : std::wstring();
}

// The signer's chain, checked here as well: not every verifier checks it.
std::optional<std::string> signer_chain_refusal(HANDLE state, std::string_view expected_signer) {
  CRYPT_PROVIDER_DATA* provider = WTHelperProvDataFromStateData(state);
  if (!provider) return "its signature data cannot be read";
  // Signer 0 and not a countersigner; element 0 of its chain is the leaf certificate.
  CRYPT_PROVIDER_SGNR* signer = WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0);
  if (!signer || signer->csCertChain == 0 || !signer->pasCertChain || !signer->pasCertChain[0].pCert)
    return "it names no signer certificate";
  PCCERT_CONTEXT certificate = signer->pasCertChain[0].pCert;
  // A valid signature by anyone else is no installer of the runtime's maker.
  std::wstring signed_by = subject_common_name(certificate);
  // An exact, case-sensitive comparison of the UTF-16 forms.
  if (signed_by != to_utf16(expected_signer))
    return "it is signed by \"" + to_utf8(signed_by) + "\", not by \"" + std::string(expected_signer) + "\"";

  CERT_CHAIN_PARA parameters{};
  parameters.cbSize = sizeof parameters;
  PCCERT_CHAIN_CONTEXT chain = nullptr;
  // When the provider collected stores, the first is searched for intermediates alongside the
  // system stores.
  HCERTSTORE extra = provider->pahStores && provider->chStores > 0 ? provider->pahStores[0] : nullptr;
  if (!CertGetCertificateChain(nullptr, certificate, nullptr, extra, &parameters, 0, nullptr, &chain))
    return "the signer's certificate chain cannot be built (" + hex(GetLastError()) + ")";
  // Frees the chain on every return below.
  struct ChainFree {
    PCCERT_CHAIN_CONTEXT chain;
    ~ChainFree() { CertFreeCertificateChain(chain); }
  } chain_free{chain};

  // Any trust error bit, such as an untrusted root or an expired certificate, refuses the file.
  if (chain->TrustStatus.dwErrorStatus != CERT_TRUST_NO_ERROR)
    return "the signer is not trusted (chain status " + hex(chain->TrustStatus.dwErrorStatus) + ")";
  CERT_CHAIN_POLICY_PARA policy{};
  policy.cbSize = sizeof policy;
  CERT_CHAIN_POLICY_STATUS status{};
  status.cbSize = sizeof status;
  // A failed call and a nonzero policy status both refuse; the code shown is the policy status.
  if (!CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_AUTHENTICODE, chain, &policy, &status) ||
      status.dwError != 0)
    return "the signer fails the code-signing policy (" + hex(status.dwError) + ")";
  return std::nullopt;
}

}  // namespace

std::optional<std::string> authenticode_refusal(void* handle, const std::filesystem::path& file,
                                                std::string_view signer) {
  std::wstring path = file.wstring();
  WINTRUST_FILE_INFO file_info{};
  file_info.cbStruct = sizeof file_info;
  file_info.pcwszFilePath = path.c_str();
  // With the handle given, the verifier reads the file the caller holds open.
  file_info.hFile = handle;

  WINTRUST_DATA data{};
  data.cbStruct = sizeof data;
  data.dwUIChoice = WTD_UI_NONE;
  // No revocation lookups are made, so verification needs no network.
  data.fdwRevocationChecks = WTD_REVOKE_NONE;
  data.dwUnionChoice = WTD_CHOICE_FILE;
  data.pFile = &file_info;
  // VERIFY keeps the state open for the chain checks below, until TrustState closes it.
  data.dwStateAction = WTD_STATEACTION_VERIFY;
  data.dwProvFlags = WTD_SAFER_FLAG;

  GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  LONG verdict = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
  // Constructed after the call, so the state is closed whatever the verdict.
  TrustState state(data);
  if (verdict != ERROR_SUCCESS) {
    // Both sides are cast to unsigned because the verdict is a LONG and TRUST_E_NOSIGNATURE an
    // HRESULT.
    std::string why = static_cast<std::uint32_t>(verdict) == static_cast<std::uint32_t>(TRUST_E_NOSIGNATURE)
                          ? "it carries no Authenticode signature"
                          : "its Authenticode signature is not valid";
    return why + " (" + hex(static_cast<std::uint32_t>(verdict)) + ")";
  }
  return signer_chain_refusal(data.hWVTStateData, signer);
}

}  // namespace norvane
