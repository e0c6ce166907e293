#include "ui/about_panel.hpp"

namespace norvane::ui {

// Empty until the panel's content is built.
AboutPanel::AboutPanel(const Resources& resources) : resources_(resources) {}

AboutPanel::~AboutPanel() = default;

std::unique_ptr<AboutPanel> make_about_panel(const Resources& resources) {
  return std::make_unique<AboutPanel>(resources);
}

}  // namespace norvane::ui
