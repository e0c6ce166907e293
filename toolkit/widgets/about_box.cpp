/*
 * Builds the toolkit's credit as a fixed-width row: the logo picture, then a stretching, centred
 * column holding the name in bold and a version line. Its label joins name and version for
 * accessibility readers.
 */
#include "toolkit/widgets/about_box.hpp"

#include <string>

#include "toolkit/image_view.hpp"
#include "toolkit/svg.hpp"
#include "toolkit/text.hpp"
#include "toolkit/widgets/widget.hpp"
#include "toolkit/widgets/widget_icons.hpp"

namespace tk {

std::string AboutBox::label() const { return std::string("Made with ") + toolkit_name + " " + toolkit_version; }

AboutBox::AboutBox() {
  width = box_width;
  spacing = 8;
  alignment = Alignment::Start;
  cross_alignment = Alignment::Center;
  padding = Insets(0, 4, 0, 4);
  add(make<ImageView>([](ImageView& logo) {
    logo.name = "about-box-logo";
    logo.width = logo_size;
    logo.height = logo_size;
    logo.source = Picture::from_svg(parse_icon(icons::logo));
  }));
  add(make<VerticalLayout>(
      [](VerticalLayout& column) {
        column.horizontal_stretch = 1;
        column.alignment = Alignment::Center;
      },
      make<Text>([](Text& t) {
        t.text = std::string("Made with ") + toolkit_name;
        t.font_weight = 600;
      }),
      make<Text>([this](Text& t) {
        t.text = std::string("UI toolkit ") + toolkit_version;
        // Set as a function of `rem()` rather than as a number, so the size is 85% of whatever
        // `rem()` gives.
        t.font_size = [this] { return rem() * 0.85f; };
      })));
}

}  // namespace tk
