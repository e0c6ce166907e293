#include "toolkit/widgets/popup_layer.hpp"

namespace tk {

// Covers the layer while a popup is open: holds the popup and catches the
// presses outside it.
class PopupLayer::Host : public Element {
 public:
  explicit Host(PopupLayer& layer) : layer_(layer) {}
  // Takes no room: the layer's size is its content's.
  AxisHint measure_horizontal() override { return {0, 0, unbounded, 0}; }
  AxisHint measure_vertical(float) override { return {0, 0, unbounded, 0}; }
  void layout_children() override {
    for (Element* child : layout_children_list()) child->set_geometry(layer_.placement_);
  }
  bool pointer_event(const PointerEvent& e) override {
    if (e.kind != PointerEvent::Kind::Press) return e.kind != PointerEvent::Kind::Exit;
    // A press outside the popup closes it and goes no further, as a
    // dropped-down list does.
    if (layer_.owner_) {
      auto dismissed = layer_.dismissed_;
      layer_.close(layer_.owner_);
      if (dismissed) dismissed();
    }
    return true;
  }
  std::string_view kind() const override { return "PopupHost"; }

 private:
  PopupLayer& layer_;
};

PopupLayer::PopupLayer() = default;

PopupLayer::~PopupLayer() {
  // The content goes while this layer is still whole: a box inside it that
  // closes its list on the way out must find a layer, not half of one.
  owner_ = nullptr;
  dismissed_ = nullptr;
  clear_children();
  host_ = nullptr;
}

PopupLayer* PopupLayer::around(const Element& e) {
  for (Element* p = e.parent(); p; p = p->parent()) {
    if (auto* layer = dynamic_cast<PopupLayer*>(p)) return layer;
  }
  return nullptr;
}

void PopupLayer::open(const Element* owner, ElementPtr popup, const Rect& placement,
                      std::function<void()> dismissed) {
  hide_host();
  owner_ = owner;
  pending_ = std::move(popup);
  placement_ = placement;
  dismissed_ = std::move(dismissed);
  remove_pending_ = host_ != nullptr;
  request_redraw();
}

void PopupLayer::close(const Element* owner) {
  if (owner_ != owner || !owner) return;
  owner_ = nullptr;
  dismissed_ = nullptr;
  pending_.reset();
  hide_host();
  request_redraw();
}

void PopupLayer::hide_host() {
  // The host leaves the tree at the next pass; until then a closed list
  // takes no clicks and draws nothing.
  if (!host_) return;
  host_->visible = false;
  remove_pending_ = true;
}

Element* PopupLayer::popup() const {
  if (!host_ || remove_pending_ || host_->children().empty()) return nullptr;
  return host_->children().front().get();
}

void PopupLayer::sync() {
  // A list whose box went out of sight goes with it.
  if (owner_ && !owner_->shown()) {
    auto dismissed = dismissed_;
    close(owner_);
    if (dismissed) dismissed();
  }
  // The tree changes here, between passes, never inside an event handler.
  if (remove_pending_ && host_) {
    for (std::size_t i = 0; i < children().size(); ++i) {
      if (children()[i].get() == host_) {
        take_child(i);
        break;
      }
    }
    host_ = nullptr;
  }
  remove_pending_ = false;
  if (pending_) {
    auto host = std::make_unique<Host>(*this);
    host->add(std::move(pending_));
    host_ = &add(std::move(host));
  }
}

void PopupLayer::layout_children() {
  Element::layout_children();
  if (host_) host_->set_geometry({0, 0, size().width, size().height});
}

}  // namespace tk
