// Closures posted to the UI thread from real worker threads.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "toolkit/event_loop.hpp"

namespace {

struct Counts {
  std::atomic<int> ran{0}, refused{0}, destroyed{0};
};

// Owned by a closure: counts its own end, wherever it happens.
struct Payload {
  explicit Payload(Counts& c) : counts(&c) {}
  Payload(Payload&& o) noexcept : counts(std::exchange(o.counts, nullptr)) {}
  Payload(const Payload&) = delete;
  ~Payload() {
    if (counts) ++counts->destroyed;
  }
  Counts* counts;
};

bool post_counted(Counts& counts, std::atomic<bool>* ran_after_end = nullptr,
                  const std::atomic<bool>* ended = nullptr) {
  Payload payload(counts);
  bool accepted = tk::post_to_ui([p = std::move(payload), &counts, ran_after_end, ended] {
    ++counts.ran;
    if (ended && ended->load() && ran_after_end) *ran_after_end = true;
  });
  if (!accepted) ++counts.refused;
  return accepted;
}

TEST(Posting, ClosuresPostedBeforeTheLoopRunsWaitForIt) {
  tk::EventLoop& loop = tk::EventLoop::instance();
  Counts counts;
  std::thread([&] { EXPECT_TRUE(post_counted(counts)); }).join();
  EXPECT_EQ(counts.ran, 0);
  ASSERT_TRUE(tk::post_to_ui([&] { loop.quit(); }));
  ASSERT_TRUE(loop.run().has_value());
  EXPECT_EQ(counts.ran, 1);
  EXPECT_EQ(counts.destroyed, 1);
}

// Several threads post while another thread ends the loop: every closure
// either runs on the UI thread before the end or is dropped with its
// payload; none runs after the end, none is lost without its payload going.
TEST(Posting, ManyPostsFromSeveralThreadsWhileTheLoopEnds) {
  tk::EventLoop& loop = tk::EventLoop::instance();
  constexpr int threads = 4, per_thread = 5000;
  Counts counts;
  std::atomic<bool> ended{false}, ran_after_end{false}, go{false};
  const DWORD ui_thread = GetCurrentThreadId();
  std::atomic<int> off_thread{0};
  std::vector<std::thread> posters;
  for (int t = 0; t < threads; ++t) {
    posters.emplace_back([&] {
      while (!go) std::this_thread::yield();
      for (int i = 0; i < per_thread; ++i) {
        Payload payload(counts);
        bool accepted = tk::post_to_ui([p = std::move(payload), &counts, &ended, &ran_after_end, &off_thread,
                                        ui_thread] {
          if (GetCurrentThreadId() != ui_thread) ++off_thread;
          if (ended) ran_after_end = true;
          ++counts.ran;
        });
        if (!accepted) ++counts.refused;
      }
    });
  }
  // quit() from a thread that is not the UI thread.
  std::thread quitter([&] {
    while (counts.ran < threads * per_thread / 4) std::this_thread::yield();
    loop.quit();
  });
  go = true;
  ASSERT_TRUE(loop.run().has_value());
  ended = true;
  const int ran_at_end = counts.ran;
  quitter.join();
  for (auto& p : posters) p.join();

  EXPECT_GE(ran_at_end, threads * per_thread / 4);
  EXPECT_EQ(counts.ran, ran_at_end) << "nothing runs once the loop has ended";
  EXPECT_FALSE(ran_after_end);
  EXPECT_EQ(off_thread, 0);
  EXPECT_EQ(counts.destroyed, threads * per_thread) << "every payload went, run, refused or dropped";

  // After the end a post is refused and its payload goes at once.
  Counts late;
  std::thread([&] { EXPECT_FALSE(post_counted(late)); }).join();
  EXPECT_EQ(late.refused, 1);
  EXPECT_EQ(late.destroyed, 1);
  EXPECT_EQ(late.ran, 0);
}

// When the loop cannot be woken (its thread's message queue is full), a post
// is refused instead of waiting forever; once there is room again, posting
// works.
TEST(Posting, AFailedWakeRefusesInsteadOfKeepingTheClosure) {
  tk::EventLoop& loop = tk::EventLoop::instance();
  HWND target = FindWindowExW(HWND_MESSAGE, nullptr, L"tk.event_loop", nullptr);
  ASSERT_NE(target, nullptr);
  int flooded = 0;
  while (flooded < 20000 && PostMessageW(target, WM_NULL, 0, 0)) ++flooded;
  if (flooded == 20000) {
    // Leave nothing behind for the next test.
    ASSERT_TRUE(tk::post_to_ui([&] { loop.quit(); }));
    ASSERT_TRUE(loop.run().has_value());
    GTEST_SKIP() << "this system queues any number of posted messages, so a wake never fails here";
  }
  Counts counts;
  EXPECT_FALSE(post_counted(counts));
  EXPECT_EQ(counts.destroyed, 1);
  // Drain the flood, then posting works again.
  MSG msg;
  while (PeekMessageW(&msg, target, WM_NULL, WM_NULL, PM_REMOVE)) {
  }
  Counts after;
  EXPECT_TRUE(post_counted(after));
  ASSERT_TRUE(tk::post_to_ui([&] { loop.quit(); }));
  ASSERT_TRUE(loop.run().has_value());
  EXPECT_EQ(after.ran, 1);
}

// late_poster.exe with its arguments; its exit code.
DWORD run_late_poster(const std::wstring& arguments) {
  std::wstring command = L"\"" + std::filesystem::path(LATE_POSTER_EXE).wstring() + L"\" " + arguments;
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return 98;
  const bool ended = WaitForSingleObject(pi.hProcess, 120000) == WAIT_OBJECT_0;
  DWORD code = 99;
  if (ended) GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return code;
}

// Detached workers go on posting while the process ends: the process must
// end cleanly. The race is not hit on every run, so it is run several times.
TEST(Posting, LatePostsWhileTheProcessEndsAreDropped) {
  for (int run = 0; run < 8; ++run) {
    const DWORD code = run_late_poster(L"");
    ASSERT_EQ(code, 0u) << "run " << run << (code == 77 ? ": a thread faulted while the process ended" : "");
  }
}

// A timer stopped and quit() called after the loop's own end, as static
// objects and detached threads do while the process ends.
TEST(EventLoopEnd, ATimerStoppedAndQuitCalledLaterLeaveTheProcessClean) {
  for (int run = 0; run < 4; ++run) {
    const DWORD code = run_late_poster(L"teardown");
    ASSERT_EQ(code, 0u) << "run " << run << (code == 77 ? ": a thread faulted while the process ended" : "")
                        << (code == 78 ? ": the loop still existed after its end" : "");
  }
}

}  // namespace
