#include "toolkit/window_dpi.hpp"

#include "toolkit/system_library.hpp"

namespace tk {

void* find_system_function(const wchar_t* dll, const char* name) {
  // user32 is loaded already; the others are loaded from the system folder
  // only and stay loaded, since the pointers are kept for the process's life.
  HMODULE module = GetModuleHandleW(dll);
  if (!module) module = load_system_library(dll);
  if (!module) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(module, name));
}

}  // namespace tk
