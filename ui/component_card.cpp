#include "ui/component_card.hpp"

#include "toolkit/layout.hpp"
#include "toolkit/text.hpp"
#include "toolkit/touch_area.hpp"
#include "toolkit/widgets/toggle_switch.hpp"
#include "ui/text_components.hpp"

namespace norvane::ui {

// A minimal card: title, version and the selection switch; a click on the
// header toggles the selection.
ComponentCard::ComponentCard(const Resources& resources) : resources_(resources) {
  auto header = tk::make<tk::HorizontalLayout>(
      [](tk::HorizontalLayout& l) {
        l.padding = tk::Insets(8, 8, 8, 8);
        l.spacing = 8.f;
        l.cross_alignment = tk::Alignment::Center;
      },
      tk::make<TitleText>([this](TitleText& t) {
        t.text = [this] { return entry.get().title; };
        t.horizontal_stretch = 0.f;
      }),
      tk::make<tk::Text>([this](tk::Text& t) {
        t.text = [this] { return entry.get().version; };
        t.horizontal_stretch = 1.f;
        t.vertical_alignment = tk::VerticalAlignment::Center;
      }),
      tk::make<tk::ToggleSwitch>([this](tk::ToggleSwitch& s) {
        s.toggles_itself = false;
        s.checked = [this] { return entry.get().selected; };
      }));
  add(std::move(header));
  auto area = std::make_unique<tk::TouchArea>();
  area->clicked = [this] {
    ComponentEntry copy = entry.get();
    copy.selected = !copy.selected;
    entry = copy;
    selection_changed(copy.selected, copy.current_user);
  };
  add(std::move(area));
}

ComponentCard::~ComponentCard() = default;

std::unique_ptr<ComponentCard> make_component_card(const Resources& resources) {
  return std::make_unique<ComponentCard>(resources);
}

}  // namespace norvane::ui
