// Libraries the toolkit looks up at run time come from the system folder
// only: programs run from download folders, where a planted library of the
// same name must not be picked up, nor one it loads in turn.
#pragma once

struct HINSTANCE__;

namespace tk {

// nullptr when the system has no such library.
HINSTANCE__* load_system_library(const wchar_t* name);

}  // namespace tk
