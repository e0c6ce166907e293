#include "ui/extension_row.hpp"

#include "toolkit/layout.hpp"
#include "toolkit/text.hpp"
#include "toolkit/touch_area.hpp"
#include "toolkit/widgets/toggle_switch.hpp"

namespace norvane::ui {

ExtensionRow::ExtensionRow() {
  add(tk::make<tk::HorizontalLayout>(
      [](tk::HorizontalLayout& l) {
        l.spacing = 4;
        l.padding = tk::Insets(0, 0, 8, 0);
      },
      tk::make<tk::Text>([this](tk::Text& t) {
        t.name = "extension_title";
        t.text = [this] { return entry.get().title; };
        t.font_weight = 600;
      }),
      tk::make<tk::Text>([this](tk::Text& t) {
        t.name = "extension_description";
        t.text = [this] { return entry.get().description; };
        t.horizontal_stretch = 1.f;
        // One line within its share of the width, cut with an ellipsis
        // before the switch.
        t.elide = true;
        t.clip = true;
      }),
      tk::make<tk::ToggleSwitch>([this](tk::ToggleSwitch& s) {
        s.name = "extension_switch";
        s.width = 40.f;
        s.checked = [this] { return entry.get().checked; };
        s.enabled = [this] { return enabled.get(); };
        // The row decides, so the keyboard toggles it as a click does.
        s.toggles_itself = false;
        s.toggled = [this](bool) { toggle(); };
      })));
  add(tk::make<tk::TouchArea>([this](tk::TouchArea& a) {
    a.name = "extension_click_area";
    a.clicked = [this] { toggle(); };
  }));
}

void ExtensionRow::toggle() {
  ExtensionEntry copy = entry.get();
  copy.checked = !copy.checked;
  entry = copy;
  toggled(copy.checked);
}

}  // namespace norvane::ui
