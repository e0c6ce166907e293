// Monitors, in physical pixels of the virtual screen.
#pragma once

#include <optional>

#include "toolkit/geometry.hpp"

namespace tk {

class Window;

using MonitorHandle = void*;  // HMONITOR

// The monitor nearest to the window (MonitorFromWindow, nearest); null
// before the native window exists.
MonitorHandle monitor_of(const Window& window);
// The monitor at a point, or the primary one when none is there
// (MonitorFromPoint, default to primary).
MonitorHandle monitor_at(int x, int y);
// The full monitor rectangle (rcMonitor of GetMonitorInfoW); nothing when the
// information cannot be read.
std::optional<Rect> monitor_area(MonitorHandle monitor);
// Its work area (rcWork).
std::optional<Rect> monitor_work_area(MonitorHandle monitor);

}  // namespace tk
