// A card's header: the tinted watermark behind, the title row (title,
// version, channel badge) and the description, the selection switch with
// the state text under it, and a click area over all of it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "toolkit/element.hpp"
#include "ui/row_records.hpp"

namespace norvane::ui {

struct CardHeaderTexts {
  std::function<std::string()> upgrade_from, reinstall, kept;
};

// The watermark's text: the short title, 56 blanks and a full stop.
std::string watermark_text(const std::string& short_title);

// `toggle` runs for a click anywhere on the header and for the switch's own
// keyboard toggle. Elements named "header", "watermark", "title",
// "version", "badge_testing", "badge_unstable", "description",
// "selection_switch", "upgrade_text", "reinstall_text", "kept_text" and
// "header_click_area".
std::unique_ptr<tk::Element> make_card_header(const tk::Property<ComponentEntry>& entry, CardHeaderTexts texts,
                                              std::function<void()> toggle);

}  // namespace norvane::ui
