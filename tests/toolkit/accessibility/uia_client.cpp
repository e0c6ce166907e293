/*
 * Gets a window's root UI Automation provider after asking for it with WM_GETOBJECT. It walks the
 * fragment tree below that root, depth first, into a flat list of items, and reads typed property
 * values and bounds from single providers. navigate is the one step of the walk: it queries the
 * fragment interface and converts the neighbour back to a simple provider, so a provider that is
 * not a fragment ends its branch. The property readers all go through property, and a value of the
 * wrong type becomes an empty string, -1 or false.
 */
#include "uia_client.hpp"

#include "toolkit/accessibility_provider.hpp"
#include "toolkit/utf.hpp"
#include "toolkit/window.hpp"

namespace uia_client {

// A null BSTR gives an empty string, and the length comes from SysStringLen rather than from a
// terminating zero.
std::string utf8(BSTR s) { return s ? tk::wide_to_utf8(std::wstring_view(s, SysStringLen(s))) : std::string(); }

Provider root_of(tk::Window& window) {
  HWND hwnd = static_cast<HWND>(window.native_handle());
  // As the system asks; the answer is for the system's own marshalling, so
  // the provider itself is then taken in-process.
  if (!hwnd || SendMessageW(hwnd, WM_GETOBJECT, 0, static_cast<LPARAM>(UiaRootObjectId)) == 0) return {};
  // Attach adds no reference, so the pointer from root_provider is taken as already counted for
  // this provider; no handle, or a zero answer to WM_GETOBJECT, gives an empty provider instead.
  Provider p;
  p.Attach(tk::uia::root_provider(window));
  return p;
}

// A provider that is not a fragment, a failed Navigate or no neighbour all give an empty provider;
// result holds the HRESULT of the query or of Navigate, not of the final conversion.
Provider navigate(const Provider& p, NavigateDirection direction, HRESULT* result) {
  ComPtr<IRawElementProviderFragment> fragment, next;
  Provider out;
  HRESULT hr = p.As(&fragment);
  if (SUCCEEDED(hr)) hr = fragment->Navigate(direction, &next);
  if (SUCCEEDED(hr) && next) next.As(&out);
  if (result) *result = hr;
  return out;
}

namespace {
// Each child is pushed before its own children, so a parent comes before its subtree and the
// root's children have depth 0.
void walk_into(const Provider& p, int depth, std::vector<Item>& out) {
  for (Provider c = navigate(p, NavigateDirection_FirstChild); c; c = navigate(c, NavigateDirection_NextSibling)) {
    out.push_back({c, depth, int_property(c, UIA_ControlTypePropertyId), string_property(c, UIA_NamePropertyId),
                   string_property(c, UIA_AutomationIdPropertyId)});
    walk_into(c, depth + 1, out);
  }
}
}  // namespace

std::vector<Item> walk(const Provider& root) {
  std::vector<Item> out;
  walk_into(root, 0, out);
  return out;
}

std::vector<Item> with_id(const std::vector<Item>& items, const std::string& id) {
  std::vector<Item> out;
  for (const Item& i : items)
    if (i.automation_id == id) out.push_back(i);
  return out;
}

// Returns the first match, as a pointer into items that stays valid only while that vector is
// unchanged.
const Item* find(const std::vector<Item>& items, long control_type, const std::string& name) {
  for (const Item& i : items)
    if (i.control_type == control_type && i.name == name) return &i;
  return nullptr;
}

// p must be non-empty; VariantInit makes an unfilled value VT_EMPTY, and the caller owns the
// returned VARIANT.
VARIANT property(const Provider& p, PROPERTYID id, HRESULT* result) {
  VARIANT v;
  VariantInit(&v);
  const HRESULT hr = p->GetPropertyValue(id, &v);
  if (result) *result = hr;
  return v;
}

std::string string_property(const Provider& p, PROPERTYID id) {
  VARIANT v = property(p, id);
  std::string s = v.vt == VT_BSTR ? utf8(v.bstrVal) : std::string();
  VariantClear(&v);
  return s;
}

long int_property(const Provider& p, PROPERTYID id) {
  VARIANT v = property(p, id);
  return v.vt == VT_I4 ? v.lVal : -1;
}

bool bool_property(const Provider& p, PROPERTYID id) {
  VARIANT v = property(p, id);
  return v.vt == VT_BOOL && v.boolVal == VARIANT_TRUE;
}

// A provider that is not a fragment gets an all-zero rectangle.
UiaRect bounds(const Provider& p) {
  ComPtr<IRawElementProviderFragment> fragment;
  UiaRect r{};
  if (SUCCEEDED(p.As(&fragment))) fragment->get_BoundingRectangle(&r);
  return r;
}

}  // namespace uia_client
