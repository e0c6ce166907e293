#include <algorithm>

#include "toolkit/layout.hpp"
#include "toolkit/rectangle.hpp"
#include "toolkit/text.hpp"
#include "ui/text_components.hpp"
#include "ui/window_parts.hpp"

namespace norvane::ui {

namespace {

// Lies over the page: no width of its own, at least the height of its texts
// but never more than a page, so a very long error is cut off at the bottom
// instead of growing the window off the screen.
class ErrorBlock : public tk::Element {
 public:
  tk::AxisHint measure_horizontal() override { return {0, 0, tk::unbounded, 0}; }
  tk::AxisHint measure_vertical(float width) override {
    tk::AxisHint h = Element::measure_vertical(width);
    h.min = std::min(h.min, page_size.height);
    h.preferred = h.min;
    h.max = tk::unbounded;
    return h;
  }
  std::string_view kind() const override { return "ErrorBlock"; }
};

std::unique_ptr<tk::Text> wrapped_text(const char* name, tk::Property<std::string>& source) {
  return tk::make<tk::Text>([&source, name](tk::Text& t) {
    t.name = name;
    t.text = [&source] { return source.get(); };
    t.wrap = tk::TextWrap::WordWrap;
  });
}

}  // namespace

tk::ElementPtr make_error_block(MainWindow::State& state) {
  auto detail = wrapped_text("error_detail", state.error_detail);
  detail->font_family = std::optional<std::string>("Courier New");
  auto texts = tk::make<tk::VerticalLayout>(
      [](tk::VerticalLayout& l) {
        l.padding = tk::Insets(8);
        l.alignment = tk::Alignment::Start;
        fill_area(l);
      },
      tk::make<LargeText>([&state](LargeText& t) {
        t.name = "error_title";
        t.text = [&state] { return state.error_title.get(); };
        t.elide = true;
      }),
      wrapped_text("error_message", state.error_message), wrapped_text("error_kind", state.error_kind),
      std::move(detail));
  auto background = tk::make<tk::Rectangle>([](tk::Rectangle& r) {
    r.fill = [&r] {
      return r.window() ? r.window()->palette().background : tk::palette_for(tk::ColorScheme::Light).background;
    };
  });
  // Drawn over every page at 0.8; it takes no input, so the page beneath
  // stays usable.
  auto block = tk::make_with<ErrorBlock>(std::move(background), std::move(texts));
  block->name = "error_block";
  block->visible = [&state] { return state.has_error.get(); };
  block->collapse_when_hidden = true;
  block->opacity = 0.8f;
  block->clip = true;
  return block;
}

}  // namespace norvane::ui
