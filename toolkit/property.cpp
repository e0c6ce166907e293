#include "toolkit/property.hpp"

#include <algorithm>

namespace tk::detail {

namespace {
// The observer whose evaluation is running on this (the UI) thread.
thread_local Observer* current_observer = nullptr;

void erase_one(auto& v, const auto* item) {
  auto it = std::find(v.begin(), v.end(), item);
  if (it != v.end()) {
    *it = v.back();
    v.pop_back();
  }
}
}  // namespace

Source::~Source() {
  for (Observer* o : observers_) erase_one(o->sources_, this);
}

void Source::track() const {
  if (current_observer) current_observer->add_source(this);
}

void Source::notify() const {
  if (observers_.empty()) return;
  // Observers may drop their dependencies while being told.
  auto copy = observers_;
  for (Observer* o : copy) {
    if (std::find(observers_.begin(), observers_.end(), o) != observers_.end()) o->invalidated();
  }
}

Observer::~Observer() { clear_dependencies(); }

void Observer::clear_dependencies() {
  for (const Source* s : sources_) erase_one(s->observers_, this);
  sources_.clear();
}

void Observer::add_source(const Source* s) {
  // A source has few observers: scanning its list keeps the links unique.
  if (std::find(s->observers_.begin(), s->observers_.end(), this) != s->observers_.end()) return;
  s->observers_.push_back(this);
  sources_.push_back(s);
}

Observer::Scope::Scope(Observer* o) : previous(current_observer) { current_observer = o; }
Observer::Scope::~Scope() { current_observer = previous; }

UntrackedScope::UntrackedScope() : previous(current_observer) { current_observer = nullptr; }
UntrackedScope::~UntrackedScope() { current_observer = previous; }

}  // namespace tk::detail
