// Properties with bindings and change notification, and single-handler
// callbacks. Everything here belongs to the UI thread.
//
// Reading a property while a binding (or a window's frame) is being evaluated
// records a dependency; a change of the property marks every dependent dirty.
// Bindings are evaluated lazily, on the next read.
#pragma once

#include <concepts>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace tk {

namespace detail {

class Observer;

// Something that can be depended on: a property, a model.
class Source {
 public:
  Source() = default;
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;
  ~Source();

  // Records a dependency of the observer being evaluated, if any.
  void track() const;
  // Marks every observer dirty.
  void notify() const;

 private:
  friend class Observer;
  mutable std::vector<Observer*> observers_;
};

// Something that depends on sources: a binding, a window's frame.
class Observer {
 public:
  Observer() = default;
  Observer(const Observer&) = delete;
  Observer& operator=(const Observer&) = delete;
  virtual ~Observer();

  // Drops every recorded dependency.
  void clear_dependencies();
  // Runs f with this observer recording what f reads (previous record dropped).
  template <class F>
  decltype(auto) evaluate(F&& f) {
    clear_dependencies();
    Scope scope(this);
    return std::forward<F>(f)();
  }

 protected:
  // A source this observer read has changed.
  virtual void invalidated() = 0;

 private:
  friend class Source;
  struct Scope {
    explicit Scope(Observer* o);
    ~Scope();
    Observer* previous;
  };
  void add_source(const Source* s);
  std::vector<const Source*> sources_;
};

// Runs f without recording dependencies.
struct UntrackedScope {
  UntrackedScope();
  ~UntrackedScope();
  Observer* previous;
};

}  // namespace detail

template <class F>
decltype(auto) untracked(F&& f) {
  detail::UntrackedScope scope;
  return std::forward<F>(f)();
}

// A value or a binding. Not copyable or movable: it lives inside its element.
template <class T>
class Property : public detail::Source {
 public:
  Property() = default;
  Property(T value) : value_(std::move(value)) {}
  template <class F>
    requires(std::is_invocable_r_v<T, F&> && !std::is_same_v<std::decay_t<F>, T>)
  Property(F binding) {
    bind(std::move(binding));
  }

  // The current value; inside a binding this records the dependency.
  const T& get() const {
    track();
    if (binding_ && binding_->dirty) binding_->refresh(*this);
    return value_;
  }
  const T& operator()() const { return get(); }

  // Sets a value, removing any binding. An equal value notifies nobody.
  void set(T value) {
    binding_.reset();
    if constexpr (std::equality_comparable<T>) {
      if (value == value_) return;
    }
    value_ = std::move(value);
    notify();
  }
  Property& operator=(T value) {
    set(std::move(value));
    return *this;
  }

  // Replaces the value by a function of other properties.
  template <class F>
    requires std::is_invocable_r_v<T, F&>
  void bind(F binding) {
    binding_ = std::make_unique<Binding>(std::function<T()>(std::move(binding)), this);
    notify();
  }
  template <class F>
    requires(std::is_invocable_r_v<T, F&> && !std::is_same_v<std::decay_t<F>, T>)
  Property& operator=(F binding) {
    bind(std::move(binding));
    return *this;
  }

  bool has_binding() const { return binding_ != nullptr; }

 private:
  struct Binding final : detail::Observer {
    Binding(std::function<T()> f, const Property* owner) : fn(std::move(f)), owner(owner) {}
    void invalidated() override {
      if (dirty) return;
      dirty = true;
      owner->notify();
    }
    void refresh(const Property& p) const {
      auto* self = const_cast<Binding*>(this);
      // A binding that reads itself sees its last value.
      if (self->evaluating) return;
      self->evaluating = true;
      self->dirty = false;
      T v = self->evaluate(fn);
      self->evaluating = false;
      const_cast<Property&>(p).value_ = std::move(v);
    }
    std::function<T()> fn;
    const Property* owner;
    bool dirty = true;
    bool evaluating = false;
  };

  T value_{};
  std::unique_ptr<Binding> binding_;
};

// A callback with at most one handler; a later handler replaces the earlier
// one; firing without a handler does nothing (and returns R{}).
template <class Signature>
class Callback;

template <class R, class... Args>
class Callback<R(Args...)> {
 public:
  using Handler = std::function<R(Args...)>;

  void set_handler(Handler h) { handler_ = std::move(h); }
  Callback& operator=(Handler h) {
    set_handler(std::move(h));
    return *this;
  }
  bool has_handler() const { return static_cast<bool>(handler_); }

  R operator()(Args... args) const {
    if (!handler_) {
      if constexpr (std::is_void_v<R>) return;
      else return R{};
    }
    // A copy: the handler may replace itself while it runs.
    Handler h = handler_;
    return h(std::forward<Args>(args)...);
  }

 private:
  Handler handler_;
};

// Observes a set of properties read by a function and runs a reaction when
// one of them changes (the reaction runs at once, on the UI thread).
class ChangeTracker final : public detail::Observer {
 public:
  explicit ChangeTracker(std::function<void()> on_change) : on_change_(std::move(on_change)) {}
  template <class F>
  decltype(auto) track(F&& f) {
    armed_ = true;
    return evaluate(std::forward<F>(f));
  }

 protected:
  void invalidated() override {
    if (!armed_) return;
    armed_ = false;
    if (on_change_) on_change_();
  }

 private:
  std::function<void()> on_change_;
  bool armed_ = false;
};

}  // namespace tk
