// The credentials row: what every edit reports, the fields and icons of an
// unselected card, Shift+Insert, a password that is never shown or copied,
// pasted text that is too long or holds line breaks, and placeholders that
// end before the reveal control in both languages.

#include "ui/credentials_row.hpp"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "card_fixture.hpp"
#include "drawn_texts.hpp"
#include "toolkit/image_view.hpp"
#include "toolkit/widgets/clipboard.hpp"
#include "toolkit/widgets/line_edit.hpp"

namespace norvane::ui::testing {
namespace {

CredentialsTexts credentials_texts() {
  return {[] { return std::string("account"); }, [] { return std::string("password"); },
          [] { return std::string("authentication key configured"); }};
}

class CredentialsRows : public CardTest {
 protected:
  using Edit = std::pair<std::string, std::string>;
  tk::FocusScope& show_row(ComponentEntry e) {
    entry = std::move(e);
    return host(make_credentials_row(entry, [] { return CredentialsStatus::None; }, credentials_texts(),
                                     [this](const std::string& a, const std::string& p) { edits.push_back({a, p}); }));
  }
  tk::LineEdit& account() { return element<tk::LineEdit>("account_field"); }
  tk::LineEdit& password() { return element<tk::LineEdit>("password_field"); }

  tk::Property<ComponentEntry> entry;
  std::vector<Edit> edits;
};

TEST_F(CredentialsRows, EveryEditReportsBothFields) {
  ComponentEntry e = package();
  e.needs_account = true;
  e.account = "ops";
  e.password = "pw";
  show_row(e);
  EXPECT_EQ(account().text.get(), "ops");
  click(account());
  key(tk::Key::End);
  type("-é");
  click(password());
  key(tk::Key::End);
  type("1");
  EXPECT_EQ(edits, (std::vector<Edit>{{"ops-", "pw"}, {"ops-é", "pw"}, {"ops-é", "pw1"}}));
}

// A stored password shows in the clear only once none of it is left; a
// partial edit would show the rest.
TEST_F(CredentialsRows, AStartingPasswordCannotBeRevealedUntilTypedOver) {
  struct Case {
    const char* starting;
    std::vector<std::string> steps;  // "type:TEXT", "key:back", "key:home", "key:end", "all", "account"
    bool available;
  } cases[] = {
      {"s3cret", {}, false},
      {"s3cret", {"account"}, false},
      {"s3cret", {"key:end", "key:back", "key:back", "key:back", "key:back", "key:back"}, false},
      {"s3cret", {"key:end", "key:back", "key:back", "key:back", "key:back", "key:back", "key:back"}, true},
      {"s3cret", {"key:home", "type:x"}, false},
      {"s3cret", {"all", "type:typed"}, true},  // its last letter was the stored one's too
      {"s3cret", {"key:home", "type:s"}, false},
      {"s3cret", {"all", "type:s"}, false},  // the same letter at its place counts as kept
      {"s3cret", {"all", "type:new", "key:back"}, true},
      {"", {}, true},
      {"", {"type:mine"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.starting << " after " << c.steps.size() << " steps");
    ComponentEntry e = package();
    e.needs_account = true;
    e.password = c.starting;
    show_row(e);
    click(password());
    for (const std::string& step : c.steps) {
      if (step == "account") {
        click(account());
        type("x");
        click(password());
      } else if (step == "all") {
        control('A');
      } else if (step.starts_with("type:")) {
        type(step.substr(5));
      } else {
        key(step == "key:back" ? tk::Key::Backspace : step == "key:home" ? tk::Key::Home : tk::Key::End);
      }
    }
    EXPECT_EQ(password().reveal_available.get(), c.available);
    // A click on the control's place shows the password only when available.
    const tk::Rect field = password().window_geometry();
    click({field.x + password().reveal_area().x + 4, field.y + field.height / 2});
    EXPECT_EQ(password().revealed.get(), c.available);
    // Neither copies anything.
    ASSERT_TRUE(tk::clipboard::write_text(u"untouched"));
    control('A');
    control('C');
    EXPECT_EQ(tk::clipboard::read_text(), u"untouched");
  }
}

TEST_F(CredentialsRows, PlaceholdersFollowTheAuthenticationKey) {
  for (const bool key_configured : {false, true}) {
    ComponentEntry e = package();
    e.has_auth_key = key_configured;
    show_row(e);
    EXPECT_EQ(account().placeholder.get(), "account");
    EXPECT_EQ(password().placeholder.get(), key_configured ? "authentication key configured" : "password");
    EXPECT_TRUE(password().password.get());
  }
}

TEST_F(CredentialsRows, UnselectedDisablesTheFieldsAndDimsTheIcons) {
  ComponentEntry e = package();
  e.account = "ops";
  auto& row = show_row(e);
  const tk::Rect icon = element("account_icon").window_geometry();
  const int selected_ink = darkest(window.render(), icon);
  e.selected = false;
  entry = e;
  window.update();
  EXPECT_FALSE(account().enabled.get());
  EXPECT_FALSE(password().enabled.get());
  EXPECT_FLOAT_EQ(element("account_icon").opacity.get(), 0.3f);
  EXPECT_FLOAT_EQ(element("key_icon").opacity.get(), 0.3f);
  // The palette foreground (black at 0xe6) over the light background
  // (#fafafa), then at 0.3 of that.
  const int dimmed_ink = darkest(window.render(), icon);
  EXPECT_NEAR(selected_ink, (1 - 0xe6 / 255.) * 0xfa, 3);
  EXPECT_NEAR(dimmed_ink, (1 - 0.3 * 0xe6 / 255.) * 0xfa, 4);
  e.selected = true;
  entry = e;
  window.update();
  EXPECT_TRUE(account().enabled.get());
  EXPECT_EQ(account().text.get(), "ops");
  // Geometry: icons 24 wide, fields 250, spacing 8, all in a 40 px content.
  EXPECT_FLOAT_EQ(relative(account(), row).x, 32);
  EXPECT_FLOAT_EQ(account().geometry().width, 250);
  EXPECT_FLOAT_EQ(relative(element("key_icon"), row).x, 32 + 250 + 8);
  EXPECT_FLOAT_EQ(relative(password(), row).x, 32 + 250 + 8 + 32);
  EXPECT_FLOAT_EQ(password().geometry().width, 250);
  EXPECT_FLOAT_EQ(relative(element("status_icons"), row).x, 2 * (32 + 250 + 8));
}

// The pictures have no colour of their own: they take the palette's
// foreground, so they stay visible on the dark background.
TEST_F(CredentialsRows, IconsTakeTheForegroundColourOfEitherScheme) {
  show_row(package());
  for (const auto scheme : {tk::ColorScheme::Light, tk::ColorScheme::Dark}) {
    window.color_scheme = scheme;
    const tk::Image image = window.render();
    const tk::Color background = tk::palette_for(scheme).background;
    for (const char* name : {"account_icon", "key_icon"}) {
      const tk::Rect r = element(name).window_geometry();
      // The pixel that differs most from the background is the ink's.
      int best = -1;
      tk::Color ink;
      for (int y = int(r.y); y < int(r.bottom()); ++y)
        for (int x = int(r.x); x < int(r.right()); ++x) {
          const tk::Color c = image.pixel(x, y);
          const int d = std::abs(c.r - background.r) + std::abs(c.g - background.g) + std::abs(c.b - background.b);
          if (d > best) best = d, ink = c;
        }
      if (scheme == tk::ColorScheme::Light) {
        EXPECT_NEAR(ink.r, (1 - 0xe6 / 255.) * 0xfa, 3) << name;
      } else {
        EXPECT_GE(std::min({ink.r, ink.g, ink.b}), 0xf0) << name;
      }
      EXPECT_EQ(ink.r, ink.g) << name;
      EXPECT_EQ(ink.g, ink.b) << name;
    }
  }
}

TEST_F(CredentialsRows, ShiftInsertPastesIntoTheFocusedField) {
  show_row(package());
  ASSERT_TRUE(tk::clipboard::write_text(u"pasted"));
  const tk::Modifiers shift{.shift = true};
  key(tk::Key::Insert, shift);  // nothing focused: nothing changes
  EXPECT_TRUE(edits.empty());
  click(account());
  key(tk::Key::Insert, shift);
  click(password());
  key(tk::Key::Insert, shift);
  EXPECT_EQ(edits, (std::vector<Edit>{{"pasted", ""}, {"pasted", "pasted"}}));
}

TEST_F(CredentialsRows, ThePasswordIsNeverShownOrCopied) {
  auto render_with = [&](const char* secret) {
    ComponentEntry e = package();
    e.password = secret;
    show_row(e);
    window.set_focus(&password());
    window.update();
    return window.render();
  };
  // Two passwords of one length draw the same bullets.
  const tk::Image first = render_with("hunter2");
  EXPECT_EQ(first.rgba, render_with("swordfi").rgba);
  ASSERT_TRUE(tk::clipboard::write_text(u"before"));
  control('A');
  control('C');
  control('X');
  EXPECT_EQ(tk::clipboard::read_text(), u"before");
  EXPECT_EQ(password().text.get(), "swordfi");
  for (const auto& item : window.items()) EXPECT_EQ(item.label.find("swordfi"), std::string::npos) << item.kind;
}

TEST_F(CredentialsRows, PastedAccountKeepsOneLineAndTheFieldItsWidth) {
  show_row(package());
  ASSERT_TRUE(tk::clipboard::write_text(u"first line\r\nsecond line"));
  click(account());
  control('V');
  EXPECT_EQ(account().text.get(), "first line");
  const std::u16string huge(10000, u'x');
  ASSERT_TRUE(tk::clipboard::write_text(huge));
  control('A');
  control('V');
  EXPECT_EQ(account().text.get(), std::string(10000, 'x'));
  ASSERT_FALSE(edits.empty());
  EXPECT_EQ(edits.back().first.size(), 10000u);
  EXPECT_FLOAT_EQ(account().geometry().width, 250);
  EXPECT_GT(account().scroll_offset(), 0.f);
  // Drawn within the field: nothing of it lands beyond the field's end.
  const tk::Image image = window.render();
  const tk::Rect field = account().window_geometry();
  EXPECT_GT(darkest(image, {field.right() + 2, field.y, 4, field.height}), 200);
}

// The key placeholder ends before the reveal control's eye, with an
// ellipsis where the language's text is longer than the field; the same for
// an account too long for its field.
TEST_F(CredentialsRows, PlaceholdersAndTextsEndBeforeTheRevealControl) {
  for (const char* language : {"", "fr"}) {
    for (const float scale : {1.f, 1.5f}) {
      SCOPED_TRACE(std::string(*language ? language : "en") + " at " + std::to_string(scale));
      const UiTexts texts = card_texts(language);
      ComponentEntry e = package();
      e.needs_account = true;
      e.has_auth_key = true;
      e.account = "operations.department.backup@branch-office.example.com";
      entry = e;
      host(make_credentials_row(entry, [] { return CredentialsStatus::Accepted; },
                                {[texts] { return texts.account_placeholder; },
                                 [texts] { return texts.password_placeholder; },
                                 [texts] { return texts.key_configured_text; }},
                                [](const std::string&, const std::string&) {}));
      window.set_scale_factor(scale);
      window.update();
      const auto drawn = norvane::testing::drawn_texts(window);
      for (const auto& t : drawn) EXPECT_FALSE(norvane::testing::cut_off(t)) << norvane::testing::describe(t);

      const tk::Rect field = password().window_geometry();
      const float eye = (field.x + password().reveal_area().x) * scale;
      const std::string& key = texts.key_configured_text;
      const auto* placeholder = norvane::testing::drawn_starting(drawn, key.substr(0, 3));
      ASSERT_NE(placeholder, nullptr);
      EXPECT_LE(placeholder->extent.right(), eye + 0.5f) << norvane::testing::describe(*placeholder);
      const bool fits = tk::layout_text(key, tk::TextStyle{}).width <= password().text_area().width;
      EXPECT_EQ(placeholder->text, fits ? key : placeholder->text.substr(0, placeholder->text.size() - 3) + "…");
      EXPECT_EQ(fits, !*language) << "the French text is the one too long";

      const auto* account_text = norvane::testing::drawn_starting(drawn, "operations");
      ASSERT_NE(account_text, nullptr);
      EXPECT_TRUE(account_text->text.ends_with("…")) << account_text->text;
      const tk::Rect a = account().window_geometry();
      EXPECT_LE(account_text->extent.right(), (a.x + account().text_area().right()) * scale + 0.5f);
      window.set_scale_factor(1.f);
    }
  }
}

}  // namespace
}  // namespace norvane::ui::testing
