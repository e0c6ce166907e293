/*
 * Each text kind gets a bound font size that is a multiple of rem(), recomputed when rem()
 * changes, and a fixed weight.
 */
#include "ui/text_components.hpp"

namespace norvane::ui {

TitleText::TitleText() {
  font_size = [this] { return std::optional<float>(2.f * rem()); };
  font_weight = std::optional<int>(600);
}

LargeText::LargeText() {
  font_size = [this] { return std::optional<float>(3.f * rem()); };
  font_weight = std::optional<int>(900);
}

HeadingText::HeadingText() {
  font_size = [this] { return std::optional<float>(1.5f * rem()); };
  font_weight = std::optional<int>(600);
}

}  // namespace norvane::ui
