/*
 * Reads the operating system's serial number through WMI. read_os_serial_number joins COM's
 * multithreaded apartment for its own scope when the thread has none, sets process security,
 * connects to ROOT\CIMV2, runs one WQL query and reads the SerialNumber of the first row. Any step
 * that fails ends the read with nothing, and the wrappers that own each COM object and BSTR
 * release them as the function returns. text_of turns the property's VARIANT into UTF-8 and
 * accepts either a single string or the first readable entry of a string array.
 */
#include "io/os_serial_number.hpp"

#include <windows.h>
#include <objbase.h>
#include <wbemidl.h>

#include <memory>

#include "io/com_ptr.hpp"
#include "util/strings.hpp"

namespace norvane {

namespace {

// Lets a unique_ptr own a BSTR, whether it came from SysAllocString or from SafeArrayGetElement.
struct BstrDeleter {
  void operator()(BSTR text) const { SysFreeString(text); }
};
using OwnedBstr = std::unique_ptr<OLECHAR, BstrDeleter>;

// Joins the multithreaded apartment for the scope when the thread has no COM.
// The 32-bit import libraries lack the MTA-usage calls: they are looked up.
class MtaUsage {
 public:
  MtaUsage() {
    APTTYPE type;
    APTTYPEQUALIFIER qualifier;
    // Any answer other than CO_E_NOTINITIALIZED means the thread already has an apartment (STA or
    // MTA), and that apartment is left as it is.
    if (CoGetApartmentType(&type, &qualifier) != CO_E_NOTINITIALIZED) return;
    HMODULE ole = GetModuleHandleW(L"ole32.dll");
    if (!ole) return;
    auto increment = reinterpret_cast<HRESULT(WINAPI*)(CO_MTA_USAGE_COOKIE*)>(
        reinterpret_cast<void*>(GetProcAddress(ole, "CoIncrementMTAUsage")));
    decrement_ = reinterpret_cast<HRESULT(WINAPI*)(CO_MTA_USAGE_COOKIE)>(
        reinterpret_cast<void*>(GetProcAddress(ole, "CoDecrementMTAUsage")));
    // joined_ is set only when both functions were found and the increment succeeded, so the
    // destructor decrements only what was incremented.
    if (increment && decrement_ && SUCCEEDED(increment(&cookie_))) joined_ = true;
  }
  ~MtaUsage() {
    if (joined_) decrement_(cookie_);
  }
  MtaUsage(const MtaUsage&) = delete;
  MtaUsage& operator=(const MtaUsage&) = delete;

 private:
  HRESULT(WINAPI* decrement_)(CO_MTA_USAGE_COOKIE) = nullptr;
  CO_MTA_USAGE_COOKIE cookie_ = nullptr;
  bool joined_ = false;
};

std::optional<std::string> text_of(const VARIANT& value) {
  // SysStringLen gives the length in characters, so the view needs no terminator and keeps any
  // embedded NULs.
  if (value.vt == VT_BSTR && value.bstrVal) return to_utf8(std::wstring_view(value.bstrVal, SysStringLen(value.bstrVal)));
  if (value.vt == (VT_ARRAY | VT_BSTR) && value.parray) {
    LONG lower = 0, upper = -1;
    if (FAILED(SafeArrayGetLBound(value.parray, 1, &lower)) || FAILED(SafeArrayGetUBound(value.parray, 1, &upper))) {
      return std::nullopt;
    }
    // An element that cannot be read, or is null, is skipped, and the first readable element is
    // the answer. An array whose upper bound is below its lower bound has no elements and yields
    // nothing.
    for (LONG i = lower; i <= upper; ++i) {
      BSTR item = nullptr;
      if (SUCCEEDED(SafeArrayGetElement(value.parray, &i, &item)) && item) {
        // SafeArrayGetElement hands back its own copy of the BSTR, which is freed here once it has
        // been converted.
        OwnedBstr owned(item);
        return to_utf8(std::wstring_view(item, SysStringLen(item)));
      }
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> read_os_serial_number() {
  MtaUsage apartment;
  // Sets process-wide security with impersonation for the WMI calls. RPC_E_TOO_LATE means security
  // was already set for this process, and it is accepted.
  HRESULT hr = CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_DEFAULT,
                                    RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE, nullptr);
  if (FAILED(hr) && hr != RPC_E_TOO_LATE) return std::nullopt;

  IWbemLocator* locator_raw = nullptr;
  if (FAILED(CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                              reinterpret_cast<void**>(&locator_raw)))) {
    return std::nullopt;
  }
  ComPtr<IWbemLocator> locator(locator_raw);
  OwnedBstr space(SysAllocString(L"ROOT\\CIMV2"));
  IWbemServices* services_raw = nullptr;
  if (FAILED(locator->ConnectServer(space.get(), nullptr, nullptr, nullptr, WBEM_FLAG_CONNECT_USE_MAX_WAIT, nullptr,
                                    nullptr, &services_raw))) {
    return std::nullopt;
  }
  ComPtr<IWbemServices> services(services_raw);
  if (FAILED(CoSetProxyBlanket(services.get(), RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr, RPC_C_AUTHN_LEVEL_CALL,
                               RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE))) {
    return std::nullopt;
  }
  OwnedBstr language(SysAllocString(L"WQL"));
  OwnedBstr query(SysAllocString(L"SELECT SerialNumber FROM Win32_OperatingSystem"));
  IEnumWbemClassObject* rows_raw = nullptr;
  if (FAILED(services->ExecQuery(language.get(), query.get(), WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY,
                                 nullptr, &rows_raw))) {
    return std::nullopt;
  }
  ComPtr<IEnumWbemClassObject> rows(rows_raw);
  IWbemClassObject* row_raw = nullptr;
  ULONG returned = 0;
  // Waits without limit for the first row. A query that returns no row gives nothing.
  if (FAILED(rows->Next(static_cast<LONG>(WBEM_INFINITE), 1, &row_raw, &returned)) || returned == 0 || !row_raw) {
    return std::nullopt;
  }
  ComPtr<IWbemClassObject> row(row_raw);
  VARIANT value;
  VariantInit(&value);
  std::optional<std::string> serial;
  // A failed Get, or a value that is neither a string nor a string array, gives nothing.
  // VariantClear then frees whatever Get stored, since value was initialized either way.
  if (SUCCEEDED(row->Get(L"SerialNumber", 0, &value, nullptr, nullptr))) serial = text_of(value);
  VariantClear(&value);
  return serial;
}

}  // namespace norvane
