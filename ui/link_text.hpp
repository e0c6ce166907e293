// A one-line text that opens `url` through the window's `open_url` when it
// is clicked anywhere in its box. Always #0000ff, with no hover or pressed
// look; the pointer becomes a pointing hand over it.
#pragma once

#include <string>

#include "toolkit/text.hpp"
#include "toolkit/touch_area.hpp"
#include "ui/resources.hpp"

namespace norvane::ui {

class LinkText : public tk::Text {
 public:
  // `resources` must outlive the link (it is the window's).
  explicit LinkText(const Resources& resources);

  tk::Property<std::string> url;

  // The click area covering the whole box.
  tk::TouchArea& click_area() { return *area_; }
  // Its label is the shown text; the address stays private.
  tk::Role role() const override { return tk::Role::Link; }

 private:
  tk::TouchArea* area_;
};

inline constexpr tk::Color link_color = tk::Color::rgb(0x0000ff);

}  // namespace norvane::ui
