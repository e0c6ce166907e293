// The DPI functions of newer Windows, looked up at run time so that the
// program still starts where they are missing, with the older calls standing
// in for them.
#pragma once

#include <windows.h>

namespace tk {

// Finds an exported function of a system DLL, nullptr when the DLL or the
// function is missing. Its own file, so a test can link a stand-in.
void* find_system_function(const wchar_t* dll, const char* name);

struct DpiFunctions {
  using DpiForWindow = UINT(WINAPI*)(HWND);
  using AdjustForDpi = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
  using DpiForMonitor = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);

  DpiForWindow dpi_for_window = nullptr;    // Windows 10 1607
  AdjustForDpi adjust_for_dpi = nullptr;    // Windows 10 1607
  DpiForMonitor dpi_for_monitor = nullptr;  // Windows 8.1

  static DpiFunctions resolve(void* (*lookup)(const wchar_t* dll, const char* name));
  // Those of this system, looked up once.
  static const DpiFunctions& system();
};

// The window's DPI: its own, else its monitor's, else the screen's, else 96.
UINT window_dpi(const DpiFunctions& f, HWND hwnd);
// The outer rectangle of a client area of the given size.
RECT outer_rect(const DpiFunctions& f, int client_w, int client_h, DWORD style, UINT dpi);

}  // namespace tk
