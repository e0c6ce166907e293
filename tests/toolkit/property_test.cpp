/*
 * Tests reactive properties: bindings that track what they read, notifications to observers,
 * change propagation through chains of bindings, unlinking of destroyed sources, single-handler
 * callbacks, and a vector model that reports row changes both to observers and to bindings. Probe
 * and Recorder act as observers that count or log what they are told.
 */
#include <gtest/gtest.h>

#include "toolkit/model.hpp"
#include "toolkit/property.hpp"

namespace {

// Counts the notifications of the sources it read.
class Probe final : public tk::detail::Observer {
 public:
  int count = 0;
  // Runs f through evaluate, which records each property f reads as a source; any later
  // invalidation of one of those sources calls invalidated.
  template <class F>
  void watch(F&& f) {
    evaluate(std::forward<F>(f));
  }

 protected:
  void invalidated() override { ++count; }
};

TEST(Property, BindingFollowsItsDependencies) {
  tk::Property<int> a{2}, b{3};
  tk::Property<int> sum{[&] { return a.get() + b.get(); }};
  EXPECT_EQ(sum.get(), 5);
  // a is a dependency of sum, so assigning it re-evaluates the binding: 10 + 3 = 13.
  a = 10;
  EXPECT_EQ(sum.get(), 13);
  // Setting a value replaces the binding.
  sum = 1;
  a = 20;
  EXPECT_EQ(sum.get(), 1);
}

TEST(Property, EqualValueNotifiesNobody) {
  tk::Property<std::string> p{std::string("x")};
  Probe probe;
  probe.watch([&] { return p.get(); });
  // Assigning a value equal to the current one sends no notification.
  p = std::string("x");
  EXPECT_EQ(probe.count, 0);
  p = std::string("y");
  EXPECT_EQ(probe.count, 1);
}

TEST(Property, ChangeReachesObserversThroughBindings) {
  tk::Property<int> a{1};
  tk::Property<int> twice{[&] { return a.get() * 2; }};
  tk::Property<bool> big{[&] { return twice.get() > 10; }};
  Probe probe;
  probe.watch([&] { return big.get(); });
  a = 7;
  // The change travels from a to twice (14) to big (true) and reaches the probe once.
  EXPECT_EQ(probe.count, 1);
  EXPECT_TRUE(big.get());
}

TEST(Property, LambdaAssignmentToBoolBindsInsteadOfConverting) {
  tk::Property<bool> flag{true};
  tk::Property<bool> other{false};
  // A lambda assigned to Property<bool> becomes a binding on other rather than being stored as a
  // bool value.
  flag = [&] { return other.get(); };
  EXPECT_FALSE(flag.get());
  other = true;
  EXPECT_TRUE(flag.get());
}

TEST(Property, DestroyedSourceUnlinksFromObservers) {
  Probe probe;
  {
    tk::Property<int> temp{1};
    probe.watch([&] { return temp.get(); });
  }
  tk::Property<int> later{2};
  // Destroying temp removed it from the probe's sources, so assigning another property leaves the
  // count at 0.
  later = 3;  // nothing dangling is touched
  EXPECT_EQ(probe.count, 0);
}

TEST(Callback, OneHandlerAtATime) {
  tk::Callback<int(int)> cb;
  // With no handler, the call returns a value-initialised result, 0 for int.
  EXPECT_EQ(cb(4), 0);  // no handler: nothing happens
  int first = 0;
  cb = [&](int v) { ++first; return v; };
  // The second assignment replaces the first handler, which is never called.
  cb = [](int v) { return v * 10; };
  EXPECT_EQ(cb(4), 40);
  EXPECT_EQ(first, 0);
}

struct Record {
  std::string name;
  bool on = false;
  bool operator==(const Record&) const = default;
};

// Logs each model notification as text so a test can compare the whole sequence at once.
class Recorder : public tk::ModelObserver {
 public:
  std::vector<std::string> events;
  void row_changed(std::size_t r) override { events.push_back("changed " + std::to_string(r)); }
  void rows_inserted(std::size_t r, std::size_t n) override {
    events.push_back("inserted " + std::to_string(r) + " " + std::to_string(n));
  }
  void rows_removed(std::size_t r, std::size_t n) override {
    events.push_back("removed " + std::to_string(r) + " " + std::to_string(n));
  }
  void reset() override { events.push_back("reset"); }
};

TEST(VectorModel, NotifiesChangesButNotEqualRows) {
  auto model = tk::make_vector_model<Record>({{"a"}, {"b"}});
  Recorder rec;
  model->attach(&rec);
  model->set_row_data(0, {"a"});  // equal: nobody hears of it
  model->set_row_data(1, {"b", true});
  model->push_back({"c"});
  model->erase(0);
  model->set_vector({});
  model->detach(&rec);
  // Trace: row 1 changed; push_back inserts 1 row at index 2; erase removes 1 row at 0; set_vector
  // replaces everything with a reset. The equal set_row_data logs nothing.
  EXPECT_EQ(rec.events, (std::vector<std::string>{"changed 1", "inserted 2 1", "removed 0 1", "reset"}));
}

TEST(VectorModel, RowCountReadInBindingIsTracked) {
  auto model = tk::make_vector_model<Record>();
  // Reading empty() inside the binding registers the model as a source, so push_back invalidates
  // it.
  tk::Property<bool> empty{[&] { return model->empty(); }};
  EXPECT_TRUE(empty.get());
  model->push_back({"x"});
  EXPECT_FALSE(empty.get());
}

}  // namespace

namespace {

TEST(Property, BindingThatReadsItselfDoesNotRecurse) {
  tk::Property<int> base{1};
  tk::Property<int> p;
  // The binding reads p itself, as well as base.
  p = [&] { return base.get() + p.get(); };
  EXPECT_EQ(p.get(), 1);  // its own last value (0) plus 1
}

}  // namespace
