/*
 * Loads uiautomationcore.dll at most once per process and fills a shared table of its entry
 * points. load_core runs the loading under std::call_once, so concurrent first callers wait on a
 * single load. loaded_core only reads the result flag and never triggers loading.
 */
#include <atomic>
#include <mutex>

#include "toolkit/accessibility_uia_api.hpp"
#include "toolkit/system_library.hpp"

namespace tk::uia {

namespace {
struct Library {
  std::once_flag once;
  Core core;
  // Atomic because loaded_core reads it without going through the once_flag.
  std::atomic<bool> ok = false;
};

Library& library() {
  static Library lib;
  return lib;
}

template <class F>
void find(HMODULE module, const char* name, F& fn) {
  // A missing export leaves the pointer null. The cast through void* turns the FARPROC into the
  // field's own function-pointer type.
  fn = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

bool running_on_wine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  // The runtime is identified by ntdll exporting this function.
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
}
}  // namespace

const Core* load_core() {
  Library& lib = library();
  std::call_once(lib.once, [&] {
    HMODULE module = load_system_library(L"uiautomationcore.dll");
    if (!module) return;
    Core& c = lib.core;
    find(module, "UiaReturnRawElementProvider", c.return_raw_element_provider);
    find(module, "UiaHostProviderFromHwnd", c.host_provider_from_hwnd);
    find(module, "UiaClientsAreListening", c.clients_are_listening);
    find(module, "UiaRaiseAutomationEvent", c.raise_automation_event);
    find(module, "UiaRaiseAutomationPropertyChangedEvent", c.raise_property_changed_event);
    find(module, "UiaDisconnectProvider", c.disconnect_provider);
    // Wine 8 exports it as an unimplemented stub, which ends the process
    // when called.
    if (!running_on_wine()) find(module, "UiaRaiseStructureChangedEvent", c.raise_structure_changed_event);
    // The table counts as usable with these two entries. Any other missing function stays null,
    // and callers must check it before calling.
    lib.ok = c.return_raw_element_provider && c.clients_are_listening;
  });
  return lib.ok ? &lib.core : nullptr;
}

const Core* loaded_core() {
  Library& lib = library();
  return lib.ok ? &lib.core : nullptr;
}

}  // namespace tk::uia
