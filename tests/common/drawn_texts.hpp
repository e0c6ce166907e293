// The lines of text a window draws in one frame, as its renderer reports
// them (device pixels), and whether one reaches past the clip it is drawn
// under: hidden under a control that clips it, or cut at the window's edge.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "toolkit/window.hpp"

namespace norvane::testing {

inline std::vector<tk::DrawnText> drawn_texts(tk::Window& window) {
  std::vector<tk::DrawnText> out;
  window.set_text_probe([&out](const tk::DrawnText& t) { out.push_back(t); });
  (void)window.render();
  window.set_text_probe({});
  return out;
}

// Half a device pixel for the rounding of clips to whole pixels.
inline bool cut_off(const tk::DrawnText& t) {
  return t.extent.x < t.clip.x - 0.5f || t.extent.right() > t.clip.right() + 0.5f;
}

inline std::string describe(const tk::DrawnText& t) {
  char where[96];
  std::snprintf(where, sizeof where, " from x %.1f to %.1f, clip %.1f to %.1f", t.extent.x, t.extent.right(), t.clip.x,
                t.clip.right());
  return "\"" + t.text + "\"" + where;
}

// The first drawn line that starts with `start`, or null.
inline const tk::DrawnText* drawn_starting(const std::vector<tk::DrawnText>& texts, const std::string& start) {
  for (const auto& t : texts)
    if (t.text.starts_with(start)) return &t;
  return nullptr;
}

}  // namespace norvane::testing
