/*
 * Builds a licence row as a column: the name with the smaller version beside it, then the licence,
 * then the repository link, each bound to the row's entry property so that a new entry updates all
 * of them.
 */
#include "ui/licence_row.hpp"

#include <memory>
#include <optional>

#include "toolkit/layout.hpp"

namespace norvane::ui {

LicenceRow::LicenceRow(const Resources& resources) {
  auto name = tk::make<HeadingText>([this](HeadingText& t) { t.text = [this] { return entry.get().name; }; });
  auto version = tk::make<tk::Text>([this](tk::Text& t) {
    t.text = [this] { return entry.get().version; };
    // At 0.9 rem and bottom-aligned, the version is smaller than the name beside it and sits on
    // the row's lower edge.
    t.font_size = [&t] { return std::optional<float>(0.9f * t.rem()); };
    t.vertical_alignment = tk::VerticalAlignment::Bottom;
    t.visible = [this] { return has_version.get(); };
  });
  auto licence = tk::make<tk::Text>([this](tk::Text& t) { t.text = [this] { return entry.get().licence; }; });
  auto link = std::make_unique<LinkText>(resources);
  link->text = [this] { return entry.get().repository; };
  link->url = [this] { return entry.get().repository; };
  link->visible = [this] { return has_repository.get(); };
  // The raw pointers are taken before the elements are moved into the layout the row adds to
  // itself, so they stay valid while the row lives.
  name_ = name.get();
  version_ = version.get();
  licence_ = licence.get();
  link_ = link.get();

  // The lines are stacked from the top at their natural heights.
  add(tk::make<tk::VerticalLayout>(
      [](tk::VerticalLayout& l) { l.alignment = tk::Alignment::Start; },
      tk::make<tk::HorizontalLayout>(
          [](tk::HorizontalLayout& l) {
            l.spacing = 4;
            l.alignment = tk::Alignment::Start;
          },
          std::move(name), std::move(version)),
      std::move(licence), std::move(link)));
}

}  // namespace norvane::ui
