// The test CA among the prefix's trusted roots: added and removed through
// the current user's Root store, which the system trusts at once.
#pragma once

#include <windows.h>
#include <wincrypt.h>

#include <cstdint>
#include <vector>

namespace norvane::test {

inline HCERTSTORE open_root_store() {
  return CertOpenStore(CERT_STORE_PROV_SYSTEM_REGISTRY_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"Root");
}

inline bool add_trusted_root(const std::vector<std::uint8_t>& der) {
  HCERTSTORE store = open_root_store();
  if (!store) return false;
  bool added = CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, der.data(), static_cast<DWORD>(der.size()),
                                                CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
  CertCloseStore(store, 0);
  return added;
}

inline void remove_trusted_root(const std::vector<std::uint8_t>& der) {
  HCERTSTORE store = open_root_store();
  if (!store) return;
  const CERT_CONTEXT* mine = CertCreateCertificateContext(X509_ASN_ENCODING, der.data(), static_cast<DWORD>(der.size()));
  if (mine) {
    if (const CERT_CONTEXT* found =
            CertFindCertificateInStore(store, X509_ASN_ENCODING, 0, CERT_FIND_EXISTING, mine, nullptr)) {
      CertDeleteCertificateFromStore(found);  // frees `found`
    }
    CertFreeCertificateContext(mine);
  }
  CertCloseStore(store, 0);
}

}  // namespace norvane::test
