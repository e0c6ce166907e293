// A small UI Automation client for tests: it asks a window for its tree the
// way the system does (WM_GETOBJECT), walks it through the provider
// interfaces and reads properties and patterns. Wine 8 registers no
// CUIAutomation and leaves the pattern functions of its node API
// unimplemented, so the patterns are driven through the providers' own
// interfaces.
#pragma once

#include <string>
#include <vector>

#include <wrl/client.h>

#include "toolkit/accessibility_uia_api.hpp"

namespace tk {
class Window;
}

namespace uia_client {

using Microsoft::WRL::ComPtr;
using Provider = ComPtr<IRawElementProviderSimple>;

struct Item {
  Provider provider;
  int depth = 0;
  long control_type = 0;
  std::string name;
  std::string automation_id;
};

// The root provider of a window that answered WM_GETOBJECT.
Provider root_of(tk::Window& window);
// Every element below `root`, depth first (the root itself not included).
std::vector<Item> walk(const Provider& root);
// Items by automation id (every match) and by control type and name.
std::vector<Item> with_id(const std::vector<Item>& items, const std::string& id);
const Item* find(const std::vector<Item>& items, long control_type, const std::string& name);

Provider navigate(const Provider& p, NavigateDirection direction, HRESULT* result = nullptr);
// The property's value, VT_EMPTY when it has none; `result` gets the call's.
VARIANT property(const Provider& p, PROPERTYID id, HRESULT* result = nullptr);
std::string string_property(const Provider& p, PROPERTYID id);
long int_property(const Provider& p, PROPERTYID id);
bool bool_property(const Provider& p, PROPERTYID id);
UiaRect bounds(const Provider& p);

template <class I>
ComPtr<I> pattern(const Provider& p, PATTERNID id, const GUID& iid) {
  ComPtr<IUnknown> unknown;
  ComPtr<I> out;
  if (SUCCEEDED(p->GetPatternProvider(id, &unknown)) && unknown)
    unknown->QueryInterface(iid, reinterpret_cast<void**>(out.GetAddressOf()));
  return out;
}

std::string utf8(BSTR s);

}  // namespace uia_client
