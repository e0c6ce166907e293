// Dynamic subtrees: a repeater creates one subtree per model row and hands
// it the row's index and record; a conditional creates its subtree while a
// condition holds and removes it when it no longer does. Structural changes
// take effect at the next layout pass (never in the middle of an event
// handler); a changed row reaches its subtree at once. Both are transparent:
// their subtrees take part in the parent's layout directly.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "toolkit/element.hpp"
#include "toolkit/model.hpp"

namespace tk {

template <class T>
struct Row {
  Property<std::size_t> index{std::size_t{0}};
  Property<T> data;
};

template <class T>
class Repeater final : public Element, private ModelObserver {
 public:
  using Factory = std::function<ElementPtr(Row<T>&)>;

  Property<ModelPtr<T>> model;
  Factory factory;

  Repeater() : watcher_([this] { request_rebuild(); }) {}
  explicit Repeater(Factory f) : Repeater() { factory = std::move(f); }
  ~Repeater() override {
    if (attached_) attached_->detach(this);
    clear_children();
  }

  std::size_t row_count() const { return rows_.size(); }
  Row<T>& row(std::size_t i) { return *rows_[i]; }
  // The subtree of row i (after the last sync).
  Element* row_element(std::size_t i) const { return i < children().size() ? children()[i].get() : nullptr; }

  void sync() override {
    ModelPtr<T> current = watcher_.track([&] { return model.get(); });
    if (current != attached_) {
      if (attached_) attached_->detach(this);
      attached_ = current;
      if (attached_) attached_->attach(this);
      pending_.clear();
      rebuild_ = true;
    }
    if (rebuild_) {
      rebuild_ = false;
      pending_.clear();
      clear_children();
      rows_.clear();
      std::size_t n = attached_ ? attached_->row_count() : 0;
      for (std::size_t i = 0; i < n; ++i) create_row(i);
      return;
    }
    for (const auto& op : pending_) {
      if (op.insert) {
        for (std::size_t k = 0; k < op.count; ++k) create_row(op.row + k);
      } else {
        for (std::size_t k = 0; k < op.count && op.row < rows_.size(); ++k) {
          take_child(op.row);
          rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(op.row));
        }
      }
    }
    if (!pending_.empty()) {
      for (std::size_t i = 0; i < rows_.size(); ++i) {
        rows_[i]->index = i;
        if (auto d = attached_ ? attached_->row_data(i) : std::nullopt) rows_[i]->data = std::move(*d);
      }
      pending_.clear();
    }
  }
  bool is_transparent() const override { return true; }
  std::string_view kind() const override { return "Repeater"; }

 private:
  struct Op {
    bool insert;
    std::size_t row, count;
  };
  void create_row(std::size_t i) {
    if (!attached_ || !factory) return;
    auto data = attached_->row_data(i);
    if (!data) return;
    auto r = std::make_unique<Row<T>>();
    r->index = i;
    r->data = std::move(*data);
    ElementPtr e = factory(*r);
    if (!e) e = std::make_unique<Element>();
    i = std::min(i, rows_.size());
    rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(i), std::move(r));
    insert_child(i, std::move(e));
  }
  void request_rebuild() {
    rebuild_ = true;
    request_redraw();
  }
  void row_changed(std::size_t row) override {
    if (rebuild_ || !pending_.empty() || row >= rows_.size() || !attached_) {
      request_redraw();
      return;
    }
    if (auto d = attached_->row_data(row)) rows_[row]->data = std::move(*d);
  }
  void rows_inserted(std::size_t row, std::size_t count) override {
    pending_.push_back({true, row, count});
    request_redraw();
  }
  void rows_removed(std::size_t row, std::size_t count) override {
    pending_.push_back({false, row, count});
    request_redraw();
  }
  void reset() override { request_rebuild(); }

  ChangeTracker watcher_;
  ModelPtr<T> attached_;
  std::vector<std::unique_ptr<Row<T>>> rows_;
  std::vector<Op> pending_;
  bool rebuild_ = true;
};

class Conditional final : public Element {
 public:
  using Factory = std::function<ElementPtr()>;
  Property<bool> condition{false};
  Factory factory;

  Conditional();
  ~Conditional() override;
  void sync() override;
  bool is_transparent() const override { return true; }
  std::string_view kind() const override { return "Conditional"; }
  // The subtree while it exists.
  Element* content() const { return children().empty() ? nullptr : children().front().get(); }

 private:
  ChangeTracker watcher_;
};

// Helpers that read as a tree.
template <class T>
std::unique_ptr<Repeater<T>> repeat(std::function<ModelPtr<T>()> model,
                                    typename Repeater<T>::Factory factory) {
  auto r = std::make_unique<Repeater<T>>(std::move(factory));
  r->model = std::move(model);
  return r;
}
std::unique_ptr<Conditional> when(std::function<bool()> condition, Conditional::Factory factory);

}  // namespace tk
