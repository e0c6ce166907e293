// The layer popups float on: put one around a window's content (it stacks
// its children like a plain element) and the combo boxes inside it open their
// lists in front of everything else of the window.
#pragma once

#include <functional>

#include "toolkit/element.hpp"

namespace tk {

class PopupLayer : public Element {
 public:
  PopupLayer();
  ~PopupLayer() override;

  // Shows `popup` at `placement` (layer coordinates) in front of the
  // content; a press outside it calls `dismissed` and closes it. One popup at
  // a time: opening another closes the first. Takes effect at the next
  // layout pass.
  void open(const Element* owner, ElementPtr popup, const Rect& placement, std::function<void()> dismissed);
  // Closes the popup of `owner` (nothing when another one is open).
  void close(const Element* owner);
  bool is_open(const Element* owner) const { return owner_ == owner && owner != nullptr; }
  Element* popup() const;

  void sync() override;
  void layout_children() override;
  std::string_view kind() const override { return "PopupLayer"; }

  // The nearest layer around `e`, or null.
  static PopupLayer* around(const Element& e);

  class Host;

 private:
  void hide_host();
  Host* host_ = nullptr;
  const Element* owner_ = nullptr;
  ElementPtr pending_;
  Rect placement_;
  bool remove_pending_ = false;
  std::function<void()> dismissed_;
  friend class Host;
};

}  // namespace tk
