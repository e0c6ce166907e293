// A toggle switch showing `checked`. A click or Space asks for the other
// state through `toggled`; with `toggles_itself` (the default) the switch also
// takes that state itself, otherwise whoever handles `toggled` decides.
#pragma once

#include "toolkit/widgets/widget.hpp"

namespace tk {

class ToggleSwitch : public Widget {
 public:
  Property<bool> checked{false};
  Property<bool> toggles_itself{true};
  Callback<void(bool)> toggled;

  // Read-only state kept by the widget.
  Property<bool> pressed{false};
  Property<bool> has_hover{false};

  AxisHint measure_horizontal() override { return {track_width, track_width, unbounded, 0}; }
  AxisHint measure_vertical(float) override { return {cell_height, cell_height, unbounded, 0}; }
  void paint(Canvas& canvas) override;
  bool pointer_event(const PointerEvent& e) override;
  bool key_event(const KeyEvent& e) override;
  std::string_view kind() const override { return "ToggleSwitch"; }
  Role role() const override { return Role::Switch; }

  // Asks for the other state, as a click or Space does.
  void toggle();

  // The track, centred in the widget's box.
  Rect track() const;
  static constexpr float track_width = 40;
  static constexpr float track_height = 20;
  // Room around the track: switches stacked in rows stay apart, and the
  // focus frame of one does not run into the next.
  static constexpr float cell_height = 24;
};

}  // namespace tk
