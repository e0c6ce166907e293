#include "ui/status_icons.hpp"

#include <array>
#include <memory>
#include <string>

#include "toolkit/image_view.hpp"
#include "toolkit/widgets/animation.hpp"
#include "ui/card_pictures.hpp"

namespace norvane::ui {

std::unique_ptr<tk::Element> make_status_icons(std::function<CredentialsStatus()> status) {
  struct Slot {
    CredentialsStatus value;
    const char* name;
  };
  // Back-most first.
  static constexpr std::array<Slot, 5> slots{{
      {CredentialsStatus::Accepted, "status_ok"},
      {CredentialsStatus::Refused, "status_ko"},
      {CredentialsStatus::OtherError, "status_alert"},
      {CredentialsStatus::UnsafeConnection, "status_lock_off"},
      {CredentialsStatus::CannotConnect, "status_lan_disconnect"},
  }};
  auto area = std::make_unique<tk::Element>();
  area->name = "status_icons";
  area->width = 24.f;
  // One clock for the five: the two halves of a cross-fade show the same
  // moment in every frame, however late a frame comes.
  auto clock = std::make_shared<tk::FrameClock>();
  for (const Slot& slot : slots) {
    area->add(tk::make<tk::ImageView>([&](tk::ImageView& v) {
      v.name = slot.name;
      v.source = status_picture(slot.value);
      const CredentialsStatus own = slot.value;
      v.opacity = tk::animated([status, own] { return status() == own ? 1.f : 0.f; }, status_fade, clock);
    }));
  }
  return area;
}

}  // namespace norvane::ui
