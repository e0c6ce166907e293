#include "toolkit/repeater.hpp"

namespace tk {

// The tracker watches the condition read in sync; a change requests a redraw, and the next sync
// creates or removes the subtree.
Conditional::Conditional() : watcher_([this] { request_redraw(); }) {}

Conditional::~Conditional() { clear_children(); }

void Conditional::sync() {
  const bool want = watcher_.track([&] { return condition.get(); });
  if (want && children().empty() && factory) {
    // A factory that returns null leaves the conditional empty; the next sync tries again while
    // the condition holds.
    if (ElementPtr e = factory()) insert_child(0, std::move(e));
  } else if (!want && !children().empty()) {
    clear_children();
  }
}

std::unique_ptr<Conditional> when(std::function<bool()> condition, Conditional::Factory factory) {
  auto c = std::make_unique<Conditional>();
  c->condition = std::move(condition);
  c->factory = std::move(factory);
  return c;
}

}  // namespace tk
