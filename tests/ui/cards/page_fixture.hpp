// The real main window on its selection page, with a rows model that counts
// the replacements the page writes into it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "card_fixture.hpp"
#include "ui/component_card.hpp"
#include "ui/main_window.hpp"

namespace norvane::ui::testing {

class CountingRows : public tk::VectorModel<ComponentEntry> {
 public:
  using VectorModel::VectorModel;
  void set_row_data(std::size_t row, ComponentEntry value) override {
    replacements.push_back(row);
    VectorModel::set_row_data(row, std::move(value));
  }
  std::vector<std::size_t> replacements;
};

class PageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto made = new_main_window();
    ASSERT_TRUE(made.has_value());
    main = *made;
    main->shared_globals()->resources.texts = card_texts("");
    main->on_component_toggled([this](ComponentEntry e) { toggled.push_back(e); });
    main->on_credentials_changed([this](ComponentEntry e) { changed.push_back(e); });
    main->on_extension_toggled([this](ExtensionEntry x, ComponentEntry e, bool c) {
      extension_toggles.push_back({x, e, c});
    });
  }
  void TearDown() override { main.reset(); }

  // Sets rows and lays the page out.
  void show_rows(std::vector<ComponentEntry> rows) {
    model = std::make_shared<CountingRows>(std::move(rows));
    main->set_component_rows(model);
    main->window().update();
  }
  tk::Window& window() { return main->window(); }
  // The card of row i.
  ComponentCard& card(std::size_t i) {
    std::vector<ComponentCard*> cards;
    for (const auto& item : window().items())
      if (item.kind == "ComponentCard") cards.push_back(const_cast<ComponentCard*>(static_cast<const ComponentCard*>(item.element)));
    if (i >= cards.size()) throw std::out_of_range("no such card");
    return *cards[i];
  }
  // A named element inside card i.
  tk::Element& in_card(std::size_t i, std::string_view name) {
    tk::Element& c = card(i);
    for (const auto& item : window().items()) {
      if (item.name != name) continue;
      for (const tk::Element* p = item.element; p; p = p->parent())
        if (p == &c) return const_cast<tk::Element&>(*item.element);
    }
    throw std::out_of_range(std::string("no element ") + std::string(name));
  }

  struct ExtensionToggle {
    ExtensionEntry extension;
    ComponentEntry row;
    bool checked;
  };
  std::shared_ptr<MainWindow> main;
  std::shared_ptr<CountingRows> model;
  std::vector<ComponentEntry> toggled, changed;
  std::vector<ExtensionToggle> extension_toggles;
};

// Two packages: the agent with an account and two extensions, the console
// for this user only.
inline std::vector<ComponentEntry> two_packages() {
  ComponentEntry agent = package();
  agent.needs_account = true;
  agent.extensions = extensions(2);
  ComponentEntry console = package("Norvane Backup Console");
  console.id = "backup-ui";
  console.short_title = "Console";
  console.allow_all_users = false;
  console.current_user = true;
  return {agent, console};
}

}  // namespace norvane::ui::testing
