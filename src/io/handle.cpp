/*
 * The handle held is closed only when it is valid. The new one is then stored as given, even when
 * it is null or INVALID_HANDLE_VALUE.
 */
#include "io/handle.hpp"

#include <windows.h>

namespace norvane {

void OwnedHandle::reset(void* handle) {
  if (valid()) CloseHandle(handle_);
  handle_ = handle;
}

}  // namespace norvane
