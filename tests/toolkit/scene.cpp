/*
 * Assembles a fixed 777 by 480 widget tree for build_sample_scene and hands it to the window as
 * its content. Small helpers build the parts from the bottom up: icon turns path data into a
 * Picture, text makes a Text with a size and weight, badge lays a label over a rounded rectangle,
 * and card stacks a header, a credential row, a scope line and a module list. The page holds a
 * padded column of two cards and a dependency row, a second layer that pushes the buttons to the
 * bottom right, and a version text placed by coordinates. With the flag set, a translucent error
 * block is added last, over the rest. register_fonts runs before any text is built.
 */
#include "scene.hpp"

#include "support.hpp"
#include "toolkit/image_view.hpp"
#include "toolkit/layout.hpp"
#include "toolkit/rectangle.hpp"
#include "toolkit/svg.hpp"
#include "toolkit/text.hpp"
#include "toolkit/touch_area.hpp"

namespace tk_test {

namespace {
using tk::make;

// Wraps one path in a document with a 24 by 24 viewBox and the given fill, so every icon here uses
// the same coordinate space and is scaled by the ImageView width it is put in (24 or 18 below).
tk::Picture icon(const char* path_data, const char* colour) {
  // colour and path_data are pasted into the markup without escaping, so they must be plain values
  // such as "#555555" and path data with no quotes.
  std::string svg = std::string(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path fill=")") + colour +
                    "\" d=\"" + path_data + "\"/></svg>";
  // The result of parse is dereferenced directly, so the caller's path data and colour must form a
  // document that parses.
  return tk::Picture::from_svg(*tk::SvgDocument::parse(svg));
}

// Simple drawings of our own.
const char* const check = "M9 16.2 4.8 12l-1.4 1.4L9 19 21 7l-1.4-1.4z";
// Path data for the 24 by 24 viewBox that icon builds.
const char* const cross = "M19 6.4 17.6 5 12 10.6 6.4 5 5 6.4 10.6 12 5 17.6 6.4 19 12 13.4 17.6 19 19 17.6 13.4 12z";
const char* const person = "M12 4a4 4 0 1 1 0 8 4 4 0 0 1 0-8m0 10c4.4 0 8 1.8 8 4v2H4v-2c0-2.2 3.6-4 8-4z";
const char* const key = "M7 14a2 2 0 1 1 0-4 2 2 0 0 1 0 4m5.6-4A6 6 0 1 0 12.6 14H16v4h4v-4h2v-4z";
const char* const shield = "M12 1 3 5v6c0 5.5 3.8 10.7 9 12 5.2-1.3 9-6.5 9-12V5z";

// The defaults are the base size and weight the other texts on the page scale from; for example
// 0.8f * 14 gives the 11.2 px used for versions, badges and status lines.
std::unique_ptr<tk::Text> text(std::string s, float size = 14, int weight = 400) {
  return make<tk::Text>([&](tk::Text& t) {
    t.text = s;
    t.font_size = size;
    t.font_weight = weight;
  });
}

// The background is passed to make_with before the padded label, so the label is laid over the
// rounded rectangle and the badge takes the label's size plus its padding.
std::unique_ptr<tk::Element> badge(const char* label, std::uint32_t colour) {
  auto inner = make<tk::HorizontalLayout>(
      [](tk::HorizontalLayout& l) { l.padding = tk::Insets(4, 1, 4, 0); },
      make<tk::Text>([&](tk::Text& t) {
        t.text = std::string(label);
        // 0.8 × 14 = 11.2 px, heavy, white and widely spaced so the short upper-case label stays
        // readable on the coloured fill.
        t.font_size = 0.8f * 14;
        t.font_weight = 900;
        t.letter_spacing = 1.4f;
        t.color = tk::Color::rgb(0xffffff);
        t.vertical_alignment = tk::VerticalAlignment::Center;
      }));
  auto bg = make<tk::Rectangle>([&](tk::Rectangle& r) {
    r.fill = tk::Color::rgb(colour);
    r.corner_radius = 3.f;
  });
  return tk::make_with<tk::Element>(std::move(bg), std::move(inner));
}

// Builds one component card as a vertical stack of four parts: the header, the credential row, the
// install scope line and the module list. tint colours only the watermark, badge_text and
// badge_colour go to badge, and state is the status shown under the circle in the right column.
std::unique_ptr<tk::Element> card(const char* short_title, const char* title, const char* version, const char* desc,
                                  std::uint32_t tint, const char* badge_text, std::uint32_t badge_colour,
                                  const char* state) {
  // A plain Element, so its children are not laid out in a row or column: the watermark is placed
  // with x and y, and the row and TouchArea added after it lie over it.
  auto header = make<tk::Element>([](tk::Element&) {});
  header->add(make<tk::Text>([&](tk::Text& t) {
    // The 56 spaces and the dot stretch the watermark well past the card's width. At 11 × 14 = 154
    // px and letter spacing −0.4 × 14 = −5.6 it forms a large, faint background word.
    t.text = std::string(short_title) + std::string(56, ' ') + ".";
    t.font_size = 11 * 14.f;
    t.font_weight = 900;
    t.letter_spacing = -0.4f * 14;
    // Alpha 0x40 out of 0xff, about a quarter opacity, keeps the watermark faint behind the texts.
    t.color = tk::Color::rgb(tint).with_alpha(0x40);
    t.x = 0.f;
    // Moves the watermark 21 px above the header's origin.
    t.y = -21.f;
  }));
  // Title, version and badge sit side by side 8 px apart, packed at the start, with the title and
  // version aligned to the bottom so they share a baseline area.
  auto title_row = make<tk::HorizontalLayout>(
      [](tk::HorizontalLayout& l) {
        l.spacing = 8.f;
        l.alignment = tk::Alignment::Start;
      },
      make<tk::Text>([&](tk::Text& t) {
        t.text = std::string(title);
        t.font_size = 28.f;
        t.font_weight = 600;
        t.vertical_alignment = tk::VerticalAlignment::Bottom;
      }),
      make<tk::VerticalLayout>([](tk::VerticalLayout& l) { l.padding = tk::Insets(0, 0, 0, 4); },
                               make<tk::Text>([&](tk::Text& t) {
                                 t.text = std::string(version);
                                 t.font_size = 0.8f * 14;
                                 t.vertical_alignment = tk::VerticalAlignment::Bottom;
                               })),
      make<tk::VerticalLayout>(
          [](tk::VerticalLayout& l) {
            l.padding = tk::Insets(0, 0, 0, 5);
            l.alignment = tk::Alignment::End;
            l.cross_alignment = tk::Alignment::Start;
          },
          badge(badge_text, badge_colour)));
  // horizontal_stretch 1 lets this column take the width that the 120 px right column and the 4 px
  // spacing leave over, so the word-wrapped description breaks inside it.
  auto text_column = make<tk::VerticalLayout>(
      [](tk::VerticalLayout& l) {
        l.padding = tk::Insets(0, 4, 0, 8);
        l.horizontal_stretch = 1.f;
        l.alignment = tk::Alignment::Start;
      },
      std::move(title_row), make<tk::Text>([&](tk::Text& t) {
        t.text = std::string(desc);
        t.wrap = tk::TextWrap::WordWrap;
      }));
  // The column is fixed at 120 px and its items are pushed to its right edge. The status text is
  // also 120 px wide, so its wrapping and right alignment match the column.
  auto right = make<tk::VerticalLayout>(
      [](tk::VerticalLayout& l) {
        l.width = 120.f;
        l.alignment = tk::Alignment::Start;
        l.cross_alignment = tk::Alignment::End;
      },
      make<tk::Rectangle>([](tk::Rectangle& r) {
        r.width = 40.f;
        r.height = 40.f;
        r.fill = tk::Color::rgb(0x2e7dd7);
        // A corner radius of half the 40 px side makes the square a circle.
        r.corner_radius = 20.f;
      }),
      make<tk::Text>([&](tk::Text& t) {
        t.text = std::string(state);
        t.font_size = 0.8f * 14;
        t.wrap = tk::TextWrap::WordWrap;
        t.horizontal_alignment = tk::HorizontalAlignment::Right;
        t.width = 120.f;
      }));
  header->add(make<tk::HorizontalLayout>(
      [](tk::HorizontalLayout& l) {
        l.padding = tk::Insets(8, 8, 8, 8);
        l.spacing = 4.f;
      },
      std::move(text_column), std::move(right)));
  // Added last, so it lies over the watermark and the text row. It gets no size or handler here.
  header->add(make<tk::TouchArea>([](tk::TouchArea&) {}));

  // Fixed at 28 px high. The 24 px icons alternate with two 250 px bordered, unfilled rectangles
  // that stand as input fields, followed by the check and cross icons.
  auto credentials = make<tk::HorizontalLayout>(
      [](tk::HorizontalLayout& l) {
        l.padding = tk::Insets(8, 0, 0, 0);
        l.spacing = 8.f;
        l.alignment = tk::Alignment::Start;
        l.height = 28.f;
      },
      make<tk::ImageView>([](tk::ImageView& v) {
        v.source = icon(person, "#555555");
        v.width = 24.f;
      }),
      make<tk::Rectangle>([](tk::Rectangle& r) {
        r.width = 250.f;
        r.border_width = 1.f;
        r.border_color = tk::Color::rgb(0xaaaaaa);
        r.corner_radius = 4.f;
      }),
      make<tk::ImageView>([](tk::ImageView& v) {
        v.source = icon(key, "#555555");
        v.width = 24.f;
      }),
      make<tk::Rectangle>([](tk::Rectangle& r) {
        r.width = 250.f;
        r.border_width = 1.f;
        r.border_color = tk::Color::rgb(0xaaaaaa);
        r.corner_radius = 4.f;
      }),
      make<tk::ImageView>([](tk::ImageView& v) {
        v.source = icon(check, "#2e9e44");
        v.width = 24.f;
      }),
      make<tk::ImageView>([](tk::ImageView& v) {
        v.source = icon(cross, "#d03030");
        v.width = 24.f;
      }));
  auto scope = make<tk::HorizontalLayout>(
      [](tk::HorizontalLayout& l) {
        l.padding = tk::Insets(8, 0, 0, 0);
        l.spacing = 4.f;
        l.alignment = tk::Alignment::Start;
      },
      text("Install for"), text("all users"));
  // The 8 px bar on the left sets the module list apart. parse_color's result is dereferenced, so
  // the string must parse.
  auto extensions = make<tk::HorizontalLayout>(
      [](tk::HorizontalLayout& l) { l.padding = tk::Insets(8, 0, 0, 0); },
      make<tk::Rectangle>([](tk::Rectangle& r) {
        r.width = 8.f;
        r.fill = *tk::parse_color("#80808020");
      }),
      make<tk::VerticalLayout>([](tk::VerticalLayout& l) { l.padding = tk::Insets(8, 0, 0, 0); },
                               text("Additional available modules:"),
                               text("Exchange backup   Backs up mailboxes and public folders")));
  // The header comes first so it sits at the top of the card, followed by the credentials, the
  // scope and the extensions.
  return make<tk::VerticalLayout>([](tk::VerticalLayout&) {}, std::move(header), std::move(credentials),
                                  std::move(scope), std::move(extensions));
}
// Gives any element 8 px of padding on every side; the page's buttons are spaced this way.
std::unique_ptr<tk::Element> make_with_padding(std::unique_ptr<tk::Element> child) {
  auto l = make<tk::HorizontalLayout>([](tk::HorizontalLayout& l) { l.padding = tk::Insets(8); });
  l->add(std::move(child));
  return l;
}
}  // namespace

void build_sample_scene(tk::Window& window, bool with_error_block) {
  // Fonts are registered before any Text is built, so text sizes are measured with the registered
  // faces.
  register_fonts();
  // The page is a plain Element of fixed size; each child added to it places itself, which is why
  // the column, the button layer, the version text and the error block can overlap.
  auto page = make<tk::Element>([](tk::Element& e) {
    e.width = 777.f;
    e.height = 480.f;
  });
  // The column is the first child, so later children of page are placed over it.
  auto column = make<tk::VerticalLayout>(
      [](tk::VerticalLayout& l) {
        l.padding = tk::Insets(16);
        l.alignment = tk::Alignment::Start;
      },
      text("Please select components to install:"),
      card("Backup", "Backup agent", "10.3.20709", "Backs up the files, folders and applications of this computer.",
           0x2e7dd7, "TESTING", 0xf8a049, "Will be upgraded from 10.2.1"),
      card("Console", "Backup console", "10.3.20709",
           "Manages the backups of this computer and of others from one place, with schedules and reports.",
           0x8e44ad, "UNSTABLE", 0xed4039, "Already installed, will be kept"),
      make<tk::VerticalLayout>(
          [](tk::VerticalLayout& l) {
            l.padding = tk::Insets(0, 16, 0, 8);
            l.spacing = 8.f;
          },
          text("The following dependencies will also be installed:", 14 * 1.0766f, 600),
          make<tk::HorizontalLayout>(
              [](tk::HorizontalLayout& l) {
                // A fixed 75 px row holds two 250 px columns, each with a name and a small blue
                // link-coloured text.
                l.height = 75.f;
                l.alignment = tk::Alignment::Start;
              },
              make<tk::VerticalLayout>(
                  [](tk::VerticalLayout& l) {
                    l.width = 250.f;
                    l.spacing = 4.f;
                    l.alignment = tk::Alignment::Start;
                  },
                  text(".NET Desktop Runtime 8"), make<tk::Text>([](tk::Text& t) {
                    t.text = std::string("Manual installation");
                    t.font_size = 12.6f;
                    t.color = tk::Color::rgb(0x0000ff);
                  })),
              make<tk::VerticalLayout>(
                  [](tk::VerticalLayout& l) {
                    l.width = 250.f;
                    l.spacing = 4.f;
                    l.alignment = tk::Alignment::Start;
                  },
                  text("Microsoft Visual C++ runtime"), make<tk::Text>([](tk::Text& t) {
                    t.text = std::string("Manual installation");
                    t.font_size = 12.6f;
                    t.color = tk::Color::rgb(0x0000ff);
                  })))));
  page->add(std::move(column));
  // Each button is a padded row, with an optional 18 px shield icon before the label, laid over a
  // grey rounded rectangle. The rectangle is passed first, so the row lies over it and the button
  // takes the row's size.
  auto button = [](const char* label, bool with_shield) {
    auto row = make<tk::HorizontalLayout>(
        [](tk::HorizontalLayout& l) {
          l.padding = tk::Insets(10, 6, 10, 6);
          l.spacing = 6.f;
        });
    if (with_shield)
      row->add(make<tk::ImageView>([](tk::ImageView& v) {
        v.source = icon(shield, "#2e7dd7");
        v.width = 18.f;
      }));
    row->add(text(label));
    return tk::make_with<tk::Element>(make<tk::Rectangle>([](tk::Rectangle& r) {
                                        r.fill = tk::Color::rgb(0xe8e8e8);
                                        r.corner_radius = 4.f;
                                      }),
                                      std::move(row));
  };
  // A second full-page layer: End alignment puts the button row at the bottom, and the inner row's
  // End alignment pushes both buttons to the right.
  page->add(make<tk::VerticalLayout>(
      [](tk::VerticalLayout& l) {
        l.padding = tk::Insets(16);
        l.alignment = tk::Alignment::End;
      },
      make<tk::HorizontalLayout>(
          [](tk::HorizontalLayout& l) { l.alignment = tk::Alignment::End; },
          make_with_padding(button("Install", true)), make_with_padding(button("Cancel", false)))));
  page->add(make<tk::Text>([](tk::Text& t) {
    t.text = std::string("Setup 10.3.20709.1507");
    t.font_size = 9.f;
    t.x = 5.f;
    // 480 − 15 = 465 puts the 9 px text 15 px above the bottom edge of the 480 px page.
    t.y = 480.f - 15.f;
  }));
  // Built only when asked for and added after all other children, so it lies over the whole page.
  if (with_error_block) {
    auto texts = make<tk::VerticalLayout>(
        [](tk::VerticalLayout& l) {
          l.padding = tk::Insets(8);
          l.alignment = tk::Alignment::Start;
        },
        make<tk::HorizontalLayout>([](tk::HorizontalLayout& l) { l.alignment = tk::Alignment::Start; l.spacing = 8.f; },
                                   make<tk::ImageView>([](tk::ImageView& v) {
                                     v.source = icon("M1 21h22L12 2zm12-3h-2v-2h2zm0-4h-2v-4h2z", "#d08000");
                                     v.width = 48.f;
                                   }),
                                   text("Installation failed", 42, 900)),
        make<tk::Text>([](tk::Text& t) {
          t.text = std::string("An error occurred while installing the backup agent. The installation was stopped and "
                               "nothing else was changed on this computer.");
          t.wrap = tk::TextWrap::WordWrap;
        }),
        text("Windows error"));
    // Eight numbered lines, "at step 1" to "at step 8". The lambda captures i by value, and i + 1
    // makes the count start at one.
    for (int i = 0; i < 8; ++i)
      texts->add(make<tk::Text>([i](tk::Text& t) {
        t.text = "at step " + std::to_string(i + 1) + ": Windows(ERROR_ACCESS_DENIED 5) writing C:\\Program Files\\Norvane";
        t.font_family = std::string("Courier New");
        t.wrap = tk::TextWrap::WordWrap;
      }));
    // Opacity 0.8 on the whole block lets the page show faintly through both the background and
    // the texts.
    page->add(make<tk::Element>([](tk::Element& e) { e.opacity = 0.8f; },
                                make<tk::Rectangle>([&window](tk::Rectangle& r) {
                                  // fill is a binding on the window's palette, so the background
                                  // follows the palette's current colour. It holds a reference to
                                  // the same window that receives the page.
                                  r.fill = [&window] { return window.palette().background; };
                                }),
                                std::move(texts)));
  }
  // set_content takes the finished tree by unique_ptr, so the window owns it from here on.
  window.set_content(std::move(page));
}

}  // namespace tk_test
