/*
 * Builds a component card's header as one element tree, with every shown value bound by lambdas
 * that read `entry` through a reference, so `entry` must outlive the header. The header holds
 * three children in this order: the watermark, a padded horizontal layout, and a touch area. The
 * layout pairs a stretching column (title row and description) with a fixed 120 px right column
 * (selection switch and state texts). The header only calls `toggle`, from both the switch and the
 * click area, and never writes `entry` itself; the caller's toggle does that.
 */
#include "ui/card_header.hpp"

#include "toolkit/layout.hpp"
#include "toolkit/rectangle.hpp"
#include "toolkit/text.hpp"
#include "toolkit/touch_area.hpp"
#include "toolkit/widgets/toggle_switch.hpp"
#include "ui/text_components.hpp"

namespace norvane::ui {

// The result is always 57 characters longer than the short title; for example, "AB" gives "AB",
// then 56 blanks, then a full stop, 59 characters in all.
std::string watermark_text(const std::string& short_title) { return short_title + std::string(56, ' ') + "."; }

namespace {

constexpr tk::Color testing_colour = tk::Color::rgb(0xf8a049);
constexpr tk::Color unstable_colour = tk::Color::rgb(0xed4039);

// A badge at the left of its place: its text on a rounded rectangle.
std::unique_ptr<tk::HorizontalLayout> badge(const char* name, const char* text, tk::Color colour,
                                            std::function<bool()> shown) {
  // The label's size and letter spacing are bindings on the text's own `rem()`, so they follow a
  // change of the base font size, at 0.8 and 0.1 rem.
  auto label = tk::make<tk::Text>([text](tk::Text& t) {
    t.text = std::string(text);
    t.font_size = [&t] { return std::optional<float>(0.8f * t.rem()); };
    t.letter_spacing = [&t] { return 0.1f * t.rem(); };
    t.font_weight = 900;
    t.color = tk::Color::rgb(0xffffff);
    t.vertical_alignment = tk::VerticalAlignment::Center;
  });
  return tk::make<tk::HorizontalLayout>(
      [&](tk::HorizontalLayout& l) {
        l.name = name;
        l.alignment = tk::Alignment::Start;
        // Visibility is the caller's predicate, so the badge appears and disappears as the entry's
        // channel changes.
        l.visible = std::move(shown);
      },
      tk::make<tk::Rectangle>(
          [colour](tk::Rectangle& r) {
            r.fill = colour;
            r.corner_radius = 3.f;
          },
          tk::make<tk::HorizontalLayout>([](tk::HorizontalLayout& l) { l.padding = tk::Insets(4, 4, 1, 0); },
                                         std::move(label))));
}

// The column takes `horizontal_stretch` 1, so it gets all the width the fixed 120 px right column
// leaves.
std::unique_ptr<tk::VerticalLayout> title_row_and_description(const tk::Property<ComponentEntry>& entry) {
  auto title = tk::make<TitleText>([&](TitleText& t) {
    t.name = "title";
    t.text = [&entry] { return entry.get().title; };
    t.vertical_alignment = tk::VerticalAlignment::Bottom;
    // A title longer than the room ends with an ellipsis at the room's end
    // rather than running on under the switch.
    t.elide = true;
    t.clip = true;
  });
  auto version = tk::make<tk::VerticalLayout>(
      [](tk::VerticalLayout& l) { l.padding = tk::Insets(0, 0, 0, 4); },
      tk::make<tk::Text>([&](tk::Text& t) {
        t.name = "version";
        t.text = [&entry] { return entry.get().version; };
        t.font_size = [&t] { return std::optional<float>(0.8f * t.rem()); };
        t.vertical_alignment = tk::VerticalAlignment::Bottom;
      }));
  // The badges sit in a plain element, not a layout, so both share one place; at most one is
  // visible, since a channel cannot be both 1 and 2.
  auto badges = std::make_unique<tk::Element>();
  // Channel 1 shows TESTING and 2 shows UNSTABLE; any other value shows neither badge.
  badges->add(badge("badge_testing", "TESTING", testing_colour, [&entry] { return entry.get().channel == 1; }));
  badges->add(badge("badge_unstable", "UNSTABLE", unstable_colour, [&entry] { return entry.get().channel == 2; }));
  // The stretching empty element above pushes the badges to the bottom of their area, in line with
  // the bottom-aligned title and version.
  auto badge_area = tk::make<tk::VerticalLayout>(
      [](tk::VerticalLayout& l) { l.padding = tk::Insets(0, 0, 0, 5); },
      tk::make<tk::Element>([](tk::Element& space) { space.vertical_stretch = 1.f; }), std::move(badges));
  auto title_row = tk::make<tk::HorizontalLayout>(
      [](tk::HorizontalLayout& l) {
        l.name = "title_row";
        l.spacing = 8;
        l.alignment = tk::Alignment::Start;
      },
      std::move(title), std::move(version), std::move(badge_area));

  return tk::make<tk::VerticalLayout>(
      [](tk::VerticalLayout& l) {
        l.name = "text_column";
        l.padding = tk::Insets(0, 4, 0, 8);
        l.alignment = tk::Alignment::Start;
        l.horizontal_stretch = 1.f;
      },
      std::move(title_row), tk::make<tk::Text>([&](tk::Text& t) {
        t.name = "description";
        t.text = [&entry] { return entry.get().description; };
        t.wrap = tk::TextWrap::WordWrap;
      }));
}

// Builds a small, right-aligned, word-wrapped text whose content and visibility are both bindings
// supplied by the caller.
std::unique_ptr<tk::Text> state_text(const char* name, std::function<std::string()> text,
                                     std::function<bool()> shown) {
  return tk::make<tk::Text>([&](tk::Text& t) {
    t.name = name;
    t.text = std::move(text);
    t.visible = std::move(shown);
    t.font_size = [&t] { return std::optional<float>(0.8f * t.rem()); };
    t.horizontal_alignment = tk::HorizontalAlignment::Right;
    t.wrap = tk::TextWrap::WordWrap;
  });
}

std::unique_ptr<tk::VerticalLayout> right_column(const tk::Property<ComponentEntry>& entry, CardHeaderTexts texts,
                                                 std::function<void()> toggle) {
  auto switch_cell = tk::make<tk::HorizontalLayout>(
      [](tk::HorizontalLayout& l) {
        l.height = 40.f;
        // As wide as the column, the switch at its right end.
        l.max_width = tk::unbounded;
        l.alignment = tk::Alignment::End;
      },
      tk::make<tk::ToggleSwitch>([&](tk::ToggleSwitch& s) {
        s.name = "selection_switch";
        s.width = 40.f;
        s.height = 40.f;
        s.checked = [&entry] { return entry.get().selected; };
        // The card decides: a click reaches the header's click area, and
        // the switch's keyboard toggle runs the same selection toggle.
        s.toggles_itself = false;
        // The switch reports a new state, but it is ignored: the caller's toggle flips
        // `entry.selected`, and `checked` follows through its binding.
        s.toggled = [toggle](bool) { toggle(); };
      }));

  // The texts for either state share one place under the switch.
  auto when_selected = std::make_unique<tk::Element>();
  // `when_selected` and `when_unselected` test opposite values of `selected`, so exactly one of
  // the two groups is visible.
  when_selected->visible = [&entry] { return entry.get().selected; };
  // For example, with `upgrade_from` "1.2" this shows the upgrade text, a blank, then "1.2"; it is
  // hidden while `upgrade_from` is empty.
  when_selected->add(state_text(
      "upgrade_text", [&entry, t = texts.upgrade_from] { return t() + " " + entry.get().upgrade_from; },
      [&entry] { return !entry.get().upgrade_from.empty(); }));
  when_selected->add(
      state_text("reinstall_text", texts.reinstall, [&entry] { return !entry.get().reinstall_version.empty(); }));
  auto when_unselected = std::make_unique<tk::Element>();
  when_unselected->visible = [&entry] { return !entry.get().selected; };
  // Shown only while the card is unselected and the entry has either an upgrade source or a
  // reinstall version.
  when_unselected->add(state_text("kept_text", texts.kept, [&entry] {
    return !entry.get().upgrade_from.empty() || !entry.get().reinstall_version.empty();
  }));
  auto states = std::make_unique<tk::Element>();
  states->add(std::move(when_selected));
  states->add(std::move(when_unselected));

  return tk::make<tk::VerticalLayout>(
      [](tk::VerticalLayout& l) {
        l.name = "right_column";
        l.width = 120.f;
        l.alignment = tk::Alignment::Start;
      },
      std::move(switch_cell), std::move(states));
}

}  // namespace

// `toggle` is copied into the right column before it is moved into the click area, so the argument
// order in these calls matters: moving first would leave the switch with an empty function.
std::unique_ptr<tk::Element> make_card_header(const tk::Property<ComponentEntry>& entry, CardHeaderTexts texts,
                                              std::function<void()> toggle) {
  auto header = std::make_unique<tk::Element>();
  header->name = "header";
  header->add(tk::make<tk::Text>([&](tk::Text& t) {
    t.name = "watermark";
    t.text = [&entry] { return watermark_text(entry.get().short_title); };
    // At 11 rem with -0.4 rem letter spacing, the watermark is far larger than the card's other
    // texts; its colour is the entry's `tint`.
    t.font_size = [&t] { return std::optional<float>(11.f * t.rem()); };
    t.font_weight = 900;
    t.letter_spacing = [&t] { return -0.4f * t.rem(); };
    t.color = [&entry] { return std::optional<tk::Color>(entry.get().tint); };
    // Outside the layout and not clipped: it reaches beyond the card.
    t.x = std::optional<float>(0.f);
    // A negative y of 1.5 rem lifts the watermark above the header's top edge.
    t.y = [&t] { return std::optional<float>(-1.5f * t.rem()); };
  }));
  header->add(tk::make<tk::HorizontalLayout>(
      [](tk::HorizontalLayout& l) {
        l.padding = tk::Insets(8);
        l.spacing = 4;
      },
      title_row_and_description(entry), right_column(entry, texts, toggle)));
  // The click area is added last, after the layout, so it lies over the header's content.
  header->add(tk::make<tk::TouchArea>([&](tk::TouchArea& a) {
    a.name = "header_click_area";
    a.clicked = std::move(toggle);
  }));
  return header;
}

}  // namespace norvane::ui
