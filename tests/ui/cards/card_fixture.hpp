// Cards and their rows in a window without a native twin, with the three
// Inter faces the window registers, inside a popup layer as on the page.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "toolkit/image.hpp"
#include "toolkit/layout.hpp"
#include "toolkit/widgets/popup_layer.hpp"
#include "localization/localization.hpp"
#include "toolkit/widgets/widget_fixture.hpp"
#include "ui/row_records.hpp"
#include "ui/ui_texts.hpp"

std::span<const unsigned char> inter_black();

namespace norvane::ui::testing {

class CardTest : public tk::testing::WidgetTest {
 protected:
  static void SetUpTestSuite() {
    WidgetTest::SetUpTestSuite();
    static const bool registered = tk::FontRegistry::shared().add(inter_black(), "Inter", 900).has_value();
    ASSERT_TRUE(registered);
  }

  // Shows `content` at `width` logical pixels, padded like the page column.
  template <class E>
  E& host(std::unique_ptr<E> content, float width = 745, float padding = 16) {
    E& ref = *content;
    show(tk::make<tk::PopupLayer>(
        [](tk::PopupLayer&) {},
        tk::make<tk::VerticalLayout>(
            [&](tk::VerticalLayout& l) {
              l.padding = tk::Insets(padding);
              l.alignment = tk::Alignment::Start;
              l.width = width + 2 * padding;
            },
            std::move(content))));
    return ref;
  }

  template <class E = tk::Element>
  E& element(std::string_view name) {
    auto* e = dynamic_cast<E*>(window.find(name));
    if (!e) ADD_FAILURE() << "no element named " << name;
    return *e;
  }
  // An element's box relative to another's.
  static tk::Rect relative(const tk::Element& e, const tk::Element& to) {
    tk::Rect r = e.window_geometry();
    const tk::Rect o = to.window_geometry();
    r.x -= o.x;
    r.y -= o.y;
    return r;
  }

  // The darkest channel value inside a window rectangle of an image
  // rendered at scale 1.
  static int darkest(const tk::Image& image, const tk::Rect& r) {
    int best = 255;
    for (int y = std::max(0, int(r.y)); y < std::min(image.height, int(r.bottom())); ++y)
      for (int x = std::max(0, int(r.x)); x < std::min(image.width, int(r.right())); ++x) {
        const tk::Color c = image.pixel(x, y);
        best = std::min({best, int(c.r), int(c.g), int(c.b)});
      }
    return best;
  }
};

// A package row as the controller builds one: selected, both scopes, no
// account, no extensions, not installed.
inline ComponentEntry package(std::string title = "Norvane Backup") {
  ComponentEntry e;
  e.extensions = tk::make_vector_model<ExtensionEntry>();
  e.tint = tk::Color::rgba(0x2f6fde40);
  e.id = "backup";
  e.title = std::move(title);
  e.short_title = "Backup";
  e.description = "The backup agent that protects this computer.";
  e.version = "10.3.1";
  e.allow_all_users = true;
  e.allow_current_user = true;
  e.selected = true;
  return e;
}

// The texts a card reads, from the UI text table in `language` ("" or "fr").
inline UiTexts card_texts(const std::string& language) {
  const Localization table = norvane::ui_texts();
  auto text = [&](norvane::UiText id) {
    return std::string(norvane::get_text(table, std::to_underlying(id), {language}).value_or(""));
  };
  using enum norvane::UiText;
  UiTexts texts;
  texts.account_placeholder = text(AccountPlaceholder);
  texts.reinstall_text = text(ReinstallText);
  texts.additional_modules_text = text(AdditionalModulesText);
  texts.kept_text = text(KeptText);
  texts.all_users_label = text(AllUsersLabel);
  texts.this_user_only_label = text(ThisUserOnlyLabel);
  texts.install_for_label = text(InstallForLabel);
  texts.key_configured_text = text(KeyConfiguredText);
  texts.password_placeholder = text(PasswordPlaceholder);
  texts.upgrade_from_text = text(UpgradeFromText);
  return texts;
}

inline std::shared_ptr<tk::VectorModel<ExtensionEntry>> extensions(int count) {
  auto m = tk::make_vector_model<ExtensionEntry>();
  for (int i = 0; i < count; ++i)
    m->push_back({"Module number " + std::to_string(i + 1), "ext" + std::to_string(i + 1),
                  "Extension " + std::to_string(i + 1), true});
  return m;
}

}  // namespace norvane::ui::testing
