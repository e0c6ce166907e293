// The window on a system without the DPI functions of Windows 10 1607 and
// 8.1: this program links a lookup that finds none of them.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "toolkit/rectangle.hpp"
#include "toolkit/window.hpp"
#include "toolkit/window_dpi.hpp"

namespace tk {
// Stands in for the system lookup for the whole program.
std::vector<std::string> asked_for;
// Records every name asked for and answers null, so the window code finds each optional DPI
// function missing; asked_for keeps the order of the lookups for the whole program.
void* find_system_function(const wchar_t*, const char* name) {
  asked_for.emplace_back(name);
  return nullptr;
}
}  // namespace tk

namespace {

// The desktop's horizontal logical DPI, which the window must fall back to when no DPI function
// exists.
int screen_dpi() {
  HDC dc = GetDC(nullptr);
  const int dpi = GetDeviceCaps(dc, LOGPIXELSX);
  ReleaseDC(nullptr, dc);
  return dpi;
}

TEST(WindowWithoutDpiFunctions, OpensAtItsSizeAtTheScreensDpi) {
  tk::Window w;
  w.set_content(tk::make<tk::Rectangle>([](tk::Rectangle& r) {
    r.width = 200.f;
    r.height = 120.f;
  }));
  w.set_position(-2000, -2000);
  ASSERT_TRUE(w.show());
  // Exactly these three lookups, in this order, happen before the window is shown.
  EXPECT_EQ(tk::asked_for, (std::vector<std::string>{"GetDpiForWindow", "AdjustWindowRectExForDpi", "GetDpiForMonitor"}));
  auto hwnd = static_cast<HWND>(w.native_handle());
  const int dpi = screen_dpi();
  EXPECT_FLOAT_EQ(w.scale_factor(), dpi / 96.f);
  RECT client, outer;
  ASSERT_TRUE(GetClientRect(hwnd, &client));
  ASSERT_TRUE(GetWindowRect(hwnd, &outer));
  // At 144 DPI, for example, the scale is 1.5 and the 200 by 120 content needs a 300 by 180 client
  // area.
  EXPECT_EQ(client.right, MulDiv(200, dpi, 96));
  EXPECT_EQ(client.bottom, MulDiv(120, dpi, 96));
  // The outer size must equal the plain AdjustWindowRectEx of the window's own style, since the
  // DPI-aware variant is missing.
  RECT expected{0, 0, client.right, client.bottom};
  AdjustWindowRectEx(&expected, static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)), FALSE, 0);
  EXPECT_EQ(outer.right - outer.left, expected.right - expected.left);
  EXPECT_EQ(outer.bottom - outer.top, expected.bottom - expected.top);
  w.hide();
}

// Stand-ins that answer or fail as the case asks.
UINT WINAPI window_144(HWND) { return 144; }
UINT WINAPI window_fails(HWND) { return 0; }
HRESULT WINAPI monitor_120(HMONITOR, int, UINT* x, UINT* y) {
  *x = *y = 120;
  return S_OK;
}
HRESULT WINAPI monitor_fails(HMONITOR, int, UINT*, UINT*) { return E_INVALIDARG; }
BOOL WINAPI adjust_adds_7(RECT* r, DWORD, BOOL, DWORD, UINT) {
  InflateRect(r, 7, 7);
  return TRUE;
}
BOOL WINAPI adjust_fails(RECT* r, DWORD, BOOL, DWORD, UINT) {
  r->right = -1;  // a failing call may leave the rectangle spoilt
  return FALSE;
}

// The order tried is the window's function, then the monitor's, then the screen DPI; a zero from
// the window or a failing HRESULT counts as missing.
TEST(DpiFunctions, EachStandInAnswersWhereTheOneBeforeIsMissingOrFails) {
  const UINT screen = static_cast<UINT>(screen_dpi());
  struct Case {
    const char* name;
    tk::DpiFunctions f;
    UINT dpi;
  } cases[] = {
      {"window's own", {window_144, nullptr, monitor_120}, 144},
      {"window's missing", {nullptr, nullptr, monitor_120}, 120},
      {"window's fails", {window_fails, nullptr, monitor_120}, 120},
      {"monitor's missing", {window_fails, nullptr, nullptr}, screen},
      {"monitor's fails", {nullptr, nullptr, monitor_fails}, screen},
  };
  HWND desktop = GetDesktopWindow();
  for (const Case& c : cases) EXPECT_EQ(tk::window_dpi(c.f, desktop), c.dpi) << c.name;
  // With no window the answer is 96, even though a window function is given.
  EXPECT_EQ(tk::window_dpi(tk::DpiFunctions{window_144, nullptr, nullptr}, nullptr), 96u) << "no window";

  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
  RECT plain{0, 0, 300, 200};
  AdjustWindowRectEx(&plain, style, FALSE, 0);
  auto same = [](RECT a, RECT b) { return EqualRect(&a, &b) != 0; };
  // With the DPI-aware function present, 0,0,300,200 inflated by 7 gives -7,-7,307,207; when it is
  // missing or fails, the result equals plain AdjustWindowRectEx, so the spoilt rectangle of
  // adjust_fails is not passed on.
  EXPECT_TRUE(same(tk::outer_rect({nullptr, adjust_adds_7, nullptr}, 300, 200, style, 144), RECT{-7, -7, 307, 207}));
  EXPECT_TRUE(same(tk::outer_rect({nullptr, nullptr, nullptr}, 300, 200, style, 144), plain)) << "missing";
  EXPECT_TRUE(same(tk::outer_rect({nullptr, adjust_fails, nullptr}, 300, 200, style, 144), plain)) << "fails";
}

}  // namespace
