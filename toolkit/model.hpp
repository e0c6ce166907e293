// Row models: a list of records with change notifications, observed by
// repeaters (and by any binding that reads the row count).
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "toolkit/property.hpp"

namespace tk {

// Receives a model's structural and row notifications.
class ModelObserver {
 public:
  // Each callback describes a change that has already been applied to the model, so a repeater can
  // read the new rows at once or later.
  virtual ~ModelObserver() = default;
  virtual void row_changed(std::size_t row) = 0;
  // row is the index of the first new row and count how many follow it; VectorModel always reports
  // one row per call.
  virtual void rows_inserted(std::size_t row, std::size_t count) = 0;
  virtual void rows_removed(std::size_t row, std::size_t count) = 0;
  virtual void reset() = 0;
};

// row_count and row_data are the raw accessors a model implements; size and at wrap them so that
// bindings reading through them re-evaluate after any notification.
template <class T>
class Model {
 public:
  virtual ~Model() = default;
  virtual std::size_t row_count() const = 0;
  virtual std::optional<T> row_data(std::size_t row) const = 0;
  // Replaces a row; models that cannot be edited ignore it.
  virtual void set_row_data(std::size_t, T) {}

  // Row count, recording a dependency on the model inside bindings.
  std::size_t size() const {
    // Every notify_* call ends with changes_.notify(), so a binding that read size() or at() is
    // invalidated by any change, even one to a single row.
    changes_.track();
    return row_count();
  }
  bool empty() const { return size() == 0; }
  std::optional<T> at(std::size_t row) const {
    changes_.track();
    return row_data(row);
  }

  // Duplicates are not checked, so an observer attached twice is told twice per change; detach
  // removes every copy because std::erase removes all equal entries.
  void attach(ModelObserver* o) { observers_.push_back(o); }
  void detach(ModelObserver* o) { std::erase(observers_, o); }

 protected:
  void notify_row_changed(std::size_t row) {
    // Observers are told from a copy of the list, so attaching or detaching inside a callback does
    // not disturb the iteration.
    for (auto* o : snapshot()) o->row_changed(row);
    changes_.notify();
  }
  void notify_rows_inserted(std::size_t row, std::size_t count) {
    for (auto* o : snapshot()) o->rows_inserted(row, count);
    changes_.notify();
  }
  void notify_rows_removed(std::size_t row, std::size_t count) {
    for (auto* o : snapshot()) o->rows_removed(row, count);
    changes_.notify();
  }
  void notify_reset() {
    for (auto* o : snapshot()) o->reset();
    changes_.notify();
  }

 private:
  std::vector<ModelObserver*> snapshot() const { return observers_; }
  std::vector<ModelObserver*> observers_;
  detail::Source changes_;
};

template <class T>
using ModelPtr = std::shared_ptr<Model<T>>;

// A model over a vector of records.
template <class T>
class VectorModel : public Model<T> {
 public:
  VectorModel() = default;
  explicit VectorModel(std::vector<T> rows) : rows_(std::move(rows)) {}

  std::size_t row_count() const override { return rows_.size(); }
  std::optional<T> row_data(std::size_t row) const override {
    // An index past the end yields nothing rather than failing.
    if (row >= rows_.size()) return std::nullopt;
    return rows_[row];
  }
  // An equal record notifies nobody.
  void set_row_data(std::size_t row, T value) override {
    if (row >= rows_.size()) return;
    // A record type without == notifies on every call.
    if constexpr (std::equality_comparable<T>) {
      if (rows_[row] == value) return;
    }
    rows_[row] = std::move(value);
    this->notify_row_changed(row);
  }
  void push_back(T value) {
    rows_.push_back(std::move(value));
    // The new row's index is the old size: appending to 3 rows reports row 3.
    this->notify_rows_inserted(rows_.size() - 1, 1);
  }
  void insert(std::size_t row, T value) {
    // A row past the end is clamped, so insert(10, v) on 2 rows appends and reports row 2.
    row = std::min(row, rows_.size());
    rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(row), std::move(value));
    this->notify_rows_inserted(row, 1);
  }
  void erase(std::size_t row) {
    // Out-of-range erases change nothing and notify nobody.
    if (row >= rows_.size()) return;
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(row));
    this->notify_rows_removed(row, 1);
  }
  void set_vector(std::vector<T> rows) {
    rows_ = std::move(rows);
    // A whole new vector is reported as a reset, not as row removals and insertions; a Repeater
    // rebuilds every row on it.
    this->notify_reset();
  }
  const std::vector<T>& rows() const { return rows_; }

 private:
  std::vector<T> rows_;
};

template <class T>
std::shared_ptr<VectorModel<T>> make_vector_model(std::vector<T> rows = {}) {
  // The concrete pointer type keeps push_back, insert and erase reachable, and it still converts
  // to ModelPtr<T>.
  return std::make_shared<VectorModel<T>>(std::move(rows));
}

}  // namespace tk
