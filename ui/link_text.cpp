/*
 * Colours the text as a link and adds a child touch area that passes the current url to
 * resources.open_url.
 */
#include "ui/link_text.hpp"

namespace norvane::ui {

LinkText::LinkText(const Resources& resources) {
  color = std::optional<tk::Color>(link_color);
  auto area = std::make_unique<tk::TouchArea>();
  area->mouse_cursor = tk::Cursor::Pointer;
  area->clicked = [this, &resources] { resources.open_url(url.get()); };
  area_ = &add(std::move(area));
}

}  // namespace norvane::ui
