/*
 * Finds what changed in a window's accessible tree since the previous look by keeping a snapshot
 * of each element. Snapshots are keyed by the identity of its weak reference and hold its name,
 * toggle, range value, the identities of its children and the pass number of its last visit.
 * look() bumps the pass and walks the tree depth first from the top level, comparing each element
 * with its snapshot. It then drops snapshots the walk did not touch and compares the focus.
 * Nothing is reported until the first look after construction or reset() has taken note of the
 * tree.
 */
#include "toolkit/accessibility_changes.hpp"

#include "toolkit/accessibility_tree.hpp"
#include "toolkit/window.hpp"

namespace tk::accessibility {

namespace {
std::vector<const void*> identities(const std::vector<Element*>& elements) {
  std::vector<const void*> out;
  out.reserve(elements.size());
  for (Element* e : elements) out.push_back(e->weak_ref().identity());
  return out;
}
}  // namespace

void ChangeWatcher::reset() {
  seen_.clear();
  top_.clear();
  focus_ = {};
  noted_ = false;
}

void ChangeWatcher::visit(const Window& window, Element* e, std::vector<Change>& out) {
  ElementRef ref = e->weak_ref();
  const std::vector<Element*> children = children_of(window, e);
  // The snapshot is stamped with the current pass, so an element that is reached again survives
  // the sweep in look().
  Seen now{ref, e->label(), toggle_state(*e), range_value(*e), identities(children), pass_};
  auto it = seen_.find(ref.identity());
  if (it == seen_.end()) {
    // New elements are announced by their parent's structure change.
    seen_.emplace(ref.identity(), std::move(now));
  } else {
    Seen& was = it->second;
    if (noted_) {
      if (was.name != now.name) out.push_back({Change::Kind::Name, ref, was.name, now.name});
      // A toggle or value is only compared when both snapshots have one. An element that gains or
      // loses a toggle or value reports nothing.
      if (was.toggle && now.toggle && *was.toggle != *now.toggle) {
        Change c{Change::Kind::Toggle, ref};
        c.old_toggle = *was.toggle;
        c.new_toggle = *now.toggle;
        out.push_back(std::move(c));
      }
      if (was.value && now.value && *was.value != *now.value) {
        Change c{Change::Kind::Value, ref};
        c.old_value = *was.value;
        c.new_value = *now.value;
        out.push_back(std::move(c));
      }
      // Child lists are compared in order, so a reordering is reported as a structure change just
      // like an addition or a removal.
      if (was.children != now.children) out.push_back({Change::Kind::Structure, ref});
    }
    was = std::move(now);
  }
  // Recursion happens after the element is recorded, so its children are compared with their own
  // snapshots in the same pass.
  for (Element* c : children) visit(window, c, out);
}

std::vector<Change> ChangeWatcher::look(const Window& window) {
  std::vector<Change> out;
  ++pass_;
  const std::vector<Element*> top = children_of(window, nullptr);
  std::vector<const void*> top_ids = identities(top);
  // The top level has no element of its own; a change there is reported with an empty reference.
  if (noted_ && top_ids != top_) out.push_back({Change::Kind::Structure, ElementRef()});
  top_ = std::move(top_ids);
  for (Element* e : top) visit(window, e, out);
  // Elements no longer in the tree are forgotten (their parents reported it).
  std::erase_if(seen_, [&](const auto& entry) { return entry.second.pass != pass_; });

  Element* f = focused(window);
  ElementRef focus = f ? f->weak_ref() : ElementRef();
  // Losing focus to nothing is not reported, although focus_ still records it, so the next focused
  // element counts as a move.
  if (noted_ && !(focus == focus_) && f) out.push_back({Change::Kind::Focus, focus});
  focus_ = std::move(focus);
  noted_ = true;
  return out;
}

}  // namespace tk::accessibility
