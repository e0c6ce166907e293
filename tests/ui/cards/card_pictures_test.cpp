// Renders cards in each state, in both schemes, in English and French, at
// scale 1 and 1.5, into PNG files beside the test program for people to
// look at (the open scope list, three extension rows and the credentials
// row among them); asserts that each page renders at the window's scale and
// that no text but the watermarks reaches past where it is drawn (under a
// control or past the window's edge).

#include <cmath>
#include <map>
#include <ostream>
#include <string>

#include "card_fixture.hpp"
#include "drawn_texts.hpp"
#include "toolkit/image.hpp"
#include "toolkit/widgets/combo_box.hpp"
#include "ui/component_card.hpp"
#include "ui/credentials_row.hpp"

namespace norvane::ui::testing {
namespace {

struct Variant {
  tk::ColorScheme scheme;
  const char* language;
  float scale;
};

std::string name_of(const Variant& v) {
  return std::string(v.scheme == tk::ColorScheme::Dark ? "Dark" : "Light") + (*v.language ? "French" : "English") +
         (v.scale > 1 ? "150" : "100");
}

// The test list shows this text; gtest's default prints the struct's bytes,
// padding included, so a test's name would change from build to build.
void PrintTo(const Variant& v, std::ostream* out) { *out << name_of(v); }

class CardPictures : public CardTest, public ::testing::WithParamInterface<Variant> {
 protected:
  // Three cards per page, as the selection page stacks them.
  std::unique_ptr<tk::VerticalLayout> page(std::vector<ComponentEntry> rows, CredentialsStatus status) {
    auto column = tk::make<tk::VerticalLayout>([](tk::VerticalLayout&) {});
    for (auto& row : rows) {
      auto card = make_component_card(resources);
      card->entry = std::move(row);
      card->credentials_status = status;
      column->add(std::move(card));
    }
    return column;
  }
  Resources resources;
};

std::vector<ComponentEntry> first_page() {
  ComponentEntry older = package();  // installed older: upgrade
  older.upgrade_from = "9.2.4";
  older.needs_account = true;
  older.account = "ops@example.com";
  older.password = "secret";
  older.extensions = extensions(2);
  ComponentEntry unselected = older;  // the same, unselected: kept
  unselected.id = "backup-ui";
  unselected.title = "Norvane Backup Console";
  unselected.short_title = "Console";
  unselected.tint = tk::Color::rgba(0xde2f6f40);
  unselected.selected = false;
  unselected.channel = 1;
  ComponentEntry equal = package("Norvane Agent");  // installed equal: reinstall
  equal.short_title = "Agent";
  equal.tint = tk::Color::rgba(0x2fde6f40);
  equal.reinstall_version = "10.3.1";
  equal.channel = 2;
  equal.allow_all_users = false;
  return {older, unselected, equal};
}

std::vector<ComponentEntry> second_page() {
  ComponentEntry newer = package("Norvane Backup");  // installed newer: reinstall
  newer.reinstall_version = "11.0";
  newer.needs_account = true;
  newer.has_auth_key = true;
  newer.allow_current_user = false;
  newer.extensions = extensions(1);
  ComponentEntry fresh = package("Norvane Backup Console");  // not installed
  fresh.short_title = "";
  fresh.description = std::string("A long description that goes on and on, so that it wraps at word "
                      "boundaries within the text column and makes the header taller than the right column.");
  fresh.needs_account = true;
  fresh.allow_all_users = false;
  fresh.allow_current_user = false;
  fresh.selected = false;
  ComponentEntry bare = package("Norvane Agent");
  bare.current_user = true;
  return {newer, fresh, bare};
}

TEST_P(CardPictures, DrawEachState) {
  const Variant v = GetParam();
  resources.texts = card_texts(v.language);
  window.color_scheme = v.scheme;
  window.set_scale_factor(v.scale);
  const std::string suffix = std::string(v.scheme == tk::ColorScheme::Dark ? "dark" : "light") + "_" +
                             (*v.language ? v.language : "en") + (v.scale > 1 ? "_150" : "_100") + ".png";
  struct Page {
    const char* name;
    std::vector<ComponentEntry> rows;
    CredentialsStatus status;
  };
  const Page pages[] = {{"cards_upgrade_kept_reinstall_", first_page(), CredentialsStatus::Accepted},
                        {"cards_key_wrapped_bare_", second_page(), CredentialsStatus::UnsafeConnection}};
  auto expect_texts_fit = [&](const std::string& picture) {
    for (const auto& t : norvane::testing::drawn_texts(window)) {
      if (!t.text.ends_with(std::string(56, ' ') + ".")) {
        EXPECT_FALSE(norvane::testing::cut_off(t)) << picture << ": " << norvane::testing::describe(t);
      }
    }
  };
  for (const Page& p : pages) {
    host(page(p.rows, p.status), 745);
    const tk::Image image = window.render();
    EXPECT_EQ(image.width, static_cast<int>(std::lround(777 * v.scale)));
    ASSERT_TRUE(tk::write_png(image, p.name + suffix).has_value());
    expect_texts_fit(p.name + suffix);
  }
  // The keyboard's look: the scope list dropped over the card below, with
  // the box's focus frame; three extension rows with a focused switch; the
  // credentials row alone.
  {
    ComponentEntry chooser = package();
    chooser.needs_account = true;
    host(page({chooser, second_page()[2]}, CredentialsStatus::Accepted), 745);
    auto& box = *dynamic_cast<tk::ComboBox*>(window.find("scope_choice"));
    window.set_focus(&box);
    box.open();
    window.update();
    ASSERT_TRUE(box.is_open.get());
    ASSERT_TRUE(tk::write_png(window.render(), "card_scope_list_open_" + suffix).has_value());
    expect_texts_fit("card_scope_list_open_" + suffix);
    ComponentEntry three = package();
    auto rows = extensions(2);
    rows->push_back(
        {"L’extension machines virtuelles et conteneurs d’applications", "vm", "Machines virtuelles et conteneurs Hyper-V", true});
    three.extensions = rows;
    host(page({three}, CredentialsStatus::None), 745);
    window.set_focus(window.find("extension_switch"));
    ASSERT_TRUE(tk::write_png(window.render(), "card_three_extensions_" + suffix).has_value());
    expect_texts_fit("card_three_extensions_" + suffix);
    tk::Property<ComponentEntry> entry{first_page()[0]};
    host(make_credentials_row(entry, [] { return CredentialsStatus::Accepted; },
                              {[] { return std::string("account"); }, [] { return std::string("password"); },
                               [] { return std::string("authentication key configured"); }},
                              [](const std::string&, const std::string&) {}),
         745);
    ASSERT_TRUE(tk::write_png(window.render(), "credentials_row_" + suffix).has_value());
    expect_texts_fit("credentials_row_" + suffix);
  }
  for (const CredentialsStatus s : {CredentialsStatus::Refused, CredentialsStatus::CannotConnect,
                                    CredentialsStatus::OtherError}) {
    host(page({first_page()[0]}, s), 745);
    const std::string name = "card_status_" + std::to_string(int(s)) + "_" + suffix;
    ASSERT_TRUE(tk::write_png(window.render(), name).has_value());
    expect_texts_fit(name);
  }
}

std::vector<Variant> variants() {
  std::vector<Variant> out;
  for (auto scheme : {tk::ColorScheme::Light, tk::ColorScheme::Dark})
    for (const char* language : {"", "fr"})
      for (float scale : {1.f, 1.5f}) out.push_back({scheme, language, scale});
  return out;
}

INSTANTIATE_TEST_SUITE_P(Variants, CardPictures, ::testing::ValuesIn(variants()),
                         [](const auto& info) { return name_of(info.param); });

}  // namespace
}  // namespace norvane::ui::testing
