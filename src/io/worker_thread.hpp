// Worker threads of the dialogs: 2 MiB of stack, detached at once.
#pragma once

#include <functional>

namespace norvane {

// False when the thread cannot be started; the body is then dropped unrun.
bool start_detached_thread(std::move_only_function<void()> body);

}  // namespace norvane
