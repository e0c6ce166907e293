/*
 * Builds the about panel: a title row with text and a logo above a scroll view holding an about
 * box, a fixed credit row and one licence row for each entry of the licences property. The rows
 * come from a repeater that reads licences through a binding, so they follow that property as it
 * changes. The panel keeps using the resources it is given, so they must outlive it.
 */
#include "ui/about_panel.hpp"

#include <optional>
#include <string>

#include "toolkit/image_view.hpp"
#include "toolkit/layout.hpp"
#include "toolkit/repeater.hpp"
#include "toolkit/widgets/about_box.hpp"
#include "toolkit/widgets/scroll_view.hpp"
#include "ui/embedded_assets.hpp"
#include "ui/licence_row.hpp"
#include "ui/text_components.hpp"

namespace norvane::ui {

namespace {

// The icon set of the cards' pictures, credited with the packages.
const LicenceEntry icon_set_credit{.licence = "Apache 2.0",
                                   .name = "Material Design Icons",
                                   .repository = "https://pictogrammers.com/library/mdi/",
                                   .version = ""};

}  // namespace

AboutPanel::AboutPanel(const Resources& resources) : resources_(resources) {
  auto title = tk::make<LargeText>([](LargeText& t) {
    t.name = "about_title";
    t.text = std::string("Norvane setup\u00a0\u00a0");
  });
  auto logo = tk::make<tk::ImageView>([](tk::ImageView& image) {
    image.name = "about_logo";
    image.width = 40.f;
    // When the logo cannot be decoded the image view is left without a source.
    if (auto picture = tk::Picture::decode(norvane_about_logo())) image.source = *picture;
  });
  auto title_row = tk::make<tk::HorizontalLayout>(
      [](tk::HorizontalLayout& l) {
        l.spacing = 20;
        l.alignment = tk::Alignment::Start;
      },
      std::move(title), std::move(logo));

  auto credit = std::make_unique<LicenceRow>(resources);
  credit->name = "about_icon_credit";
  // The credit row's entry is fixed, unlike the repeated rows' bound entries.
  credit->entry = icon_set_credit;
  // The row factory keeps a reference to resources, so the Resources object must outlive the
  // panel.
  auto rows = tk::repeat<LicenceEntry>([this] { return licences.get(); },
                                       [&resources](tk::Row<LicenceEntry>& r) -> tk::ElementPtr {
                                         auto row = std::make_unique<LicenceRow>(resources);
                                         // Bound to the repeater row, so an existing row follows
                                         // changes to its entry and index.
                                         row->entry = [&r] { return r.data.get(); };
                                         row->index = [&r] { return r.index.get(); };
                                         return row;
                                       });
  rows->name = "about_licence_rows";
  auto column = tk::make<tk::VerticalLayout>(
      [](tk::VerticalLayout& l) { l.spacing = 8; },
      tk::make<tk::AboutBox>(),
      std::move(credit), std::move(rows));
  auto scroll = tk::make<tk::ScrollView>(
      [](tk::ScrollView& s) {
        s.name = "about_scroll";
        // The scroll view takes the height left over by the title row, and at least 50 logical
        // pixels.
        s.vertical_stretch = 1.f;
        s.min_height = 50.f;
      },
      std::move(column));
  // The panel holds a single vertical layout: the title row above the scroll view.
  add(tk::make<tk::VerticalLayout>([](tk::VerticalLayout&) {}, std::move(title_row), std::move(scroll)));
}

AboutPanel::~AboutPanel() = default;

std::unique_ptr<AboutPanel> make_about_panel(const Resources& resources) {
  return std::make_unique<AboutPanel>(resources);
}

}  // namespace norvane::ui
