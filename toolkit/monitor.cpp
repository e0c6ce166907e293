/*
 * Answers monitor queries through Win32: handles come from MonitorFromWindow or MonitorFromPoint,
 * and rectangles from GetMonitorInfoW, turned from RECT edges into float origin and size.
 */
#include "toolkit/monitor.hpp"

#include <windows.h>

#include "toolkit/window.hpp"

namespace tk {

MonitorHandle monitor_of(const Window& window) {
  HWND hwnd = static_cast<HWND>(window.native_handle());
  return hwnd ? MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST) : nullptr;
}

MonitorHandle monitor_at(int x, int y) { return MonitorFromPoint(POINT{x, y}, MONITOR_DEFAULTTOPRIMARY); }

namespace {
std::optional<MONITORINFOEXW> info(MonitorHandle m) {
  if (!m) return std::nullopt;
  MONITORINFOEXW mi{};
  // cbSize must be set before the call so the API knows it is filling the extended structure.
  mi.cbSize = sizeof(mi);
  if (!GetMonitorInfoW(static_cast<HMONITOR>(m), &mi)) return std::nullopt;
  return mi;
}
Rect rect(const RECT& r) {
  // RECT stores edges, so width is right minus left: left 1920 and right 3840 give width 1920.
  return {static_cast<float>(r.left), static_cast<float>(r.top), static_cast<float>(r.right - r.left),
          static_cast<float>(r.bottom - r.top)};
}
}  // namespace

std::optional<Rect> monitor_area(MonitorHandle m) {
  auto mi = info(m);
  if (!mi) return std::nullopt;
  return rect(mi->rcMonitor);
}

std::optional<Rect> monitor_work_area(MonitorHandle m) {
  auto mi = info(m);
  if (!mi) return std::nullopt;
  return rect(mi->rcWork);
}

}  // namespace tk
