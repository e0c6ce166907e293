/*
 * Runs a move-only callable on a new Windows thread with 2 MiB of reserved stack, then closes the
 * handle so nothing ever joins it. The callable is moved to the heap so it outlives the caller,
 * and the thread entry takes ownership and frees it after running.
 */
#include "io/worker_thread.hpp"

#include <windows.h>

#include <memory>

namespace norvane {

namespace {

constexpr SIZE_T worker_stack_size = 2u << 20;

DWORD WINAPI thread_main(void* parameter) {
  std::unique_ptr<std::move_only_function<void()>> body(static_cast<std::move_only_function<void()>*>(parameter));
  (*body)();
  return 0;
}

}  // namespace

bool start_detached_thread(std::move_only_function<void()> body) {
  auto owned = std::make_unique<std::move_only_function<void()>>(std::move(body));
  HANDLE thread =
      CreateThread(nullptr, worker_stack_size, thread_main, owned.get(), STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (thread == nullptr) return false;
  // Released only after CreateThread succeeds; on failure the unique_ptr still owns the callable
  // and destroys it unrun.
  owned.release();  // the thread owns it now
  CloseHandle(thread);
  return true;
}

}  // namespace norvane
