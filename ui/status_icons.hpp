// The status icon area of a card's credentials row: the five outcome
// pictures stacked at one place, each faded in while the check outcome is
// its own, so a new outcome cross-fades from the old picture.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "toolkit/element.hpp"
#include "ui/row_records.hpp"

namespace norvane::ui {

inline constexpr std::chrono::milliseconds status_fade{100};

// The pictures are named "status_ok", "status_ko", "status_alert",
// "status_lock_off" and "status_lan_disconnect".
std::unique_ptr<tk::Element> make_status_icons(std::function<CredentialsStatus()> status);

}  // namespace norvane::ui
