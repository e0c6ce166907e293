// Queued input that a window no longer takes: a button or key message stamped
// before the window was last shown or its page changed
// (Window::drop_earlier_input). The event loop drops it undispatched; what
// SendMessage delivers never passes through the queue and always acts.
#pragma once

#include <windows.h>

namespace tk {

bool is_stale_input(const MSG& msg);

}  // namespace tk
