/*
 * Looks up the newer per-window and per-monitor DPI calls at run time, with older calls standing
 * in where they are missing. resolve asks a lookup callback for each function, so a test can pass
 * its own. system caches the real lookup in a function-local static on first use. window_dpi tries
 * the window, then its monitor, then the screen device context, then 96; outer_rect tries the
 * DPI-aware adjustment before the plain one.
 */
#include "toolkit/window_dpi.hpp"

namespace tk {

namespace {
// MDT_EFFECTIVE_DPI of shellscalingapi.h.
constexpr int effective_dpi = 0;

template <class F>
F as(void* p) {
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(p));
}

UINT screen_dpi() {
  HDC dc = GetDC(nullptr);
  if (!dc) return 0;
  const int dpi = GetDeviceCaps(dc, LOGPIXELSX);
  ReleaseDC(nullptr, dc);
  return dpi > 0 ? static_cast<UINT>(dpi) : 0;
}
}  // namespace

DpiFunctions DpiFunctions::resolve(void* (*lookup)(const wchar_t*, const char*)) {
  DpiFunctions f;
  f.dpi_for_window = as<DpiForWindow>(lookup(L"user32.dll", "GetDpiForWindow"));
  f.adjust_for_dpi = as<AdjustForDpi>(lookup(L"user32.dll", "AdjustWindowRectExForDpi"));
  // Loading shcore costs time at the first window: only where it stands in.
  if (!f.dpi_for_window) f.dpi_for_monitor = as<DpiForMonitor>(lookup(L"shcore.dll", "GetDpiForMonitor"));
  return f;
}

const DpiFunctions& DpiFunctions::system() {
  static const DpiFunctions functions = resolve(find_system_function);
  return functions;
}

UINT window_dpi(const DpiFunctions& f, HWND hwnd) {
  if (!hwnd) return 96;
  if (f.dpi_for_window)
    if (UINT dpi = f.dpi_for_window(hwnd)) return dpi;
  if (f.dpi_for_monitor) {
    UINT x = 0, y = 0;
    HMONITOR monitor = MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST);
    // Only x is used, since the horizontal and vertical DPI are taken as the same.
    if (monitor && SUCCEEDED(f.dpi_for_monitor(monitor, effective_dpi, &x, &y)) && x) return x;
  }
  if (UINT dpi = screen_dpi()) return dpi;
  return 96;
}

RECT outer_rect(const DpiFunctions& f, int client_w, int client_h, DWORD style, UINT dpi) {
  RECT r{0, 0, client_w, client_h};
  if (f.adjust_for_dpi && f.adjust_for_dpi(&r, style, FALSE, 0, dpi)) return r;
  // The rectangle is reset because the failed DPI-aware call may have changed it.
  r = RECT{0, 0, client_w, client_h};
  AdjustWindowRectEx(&r, style, FALSE, 0);
  return r;
}

}  // namespace tk
