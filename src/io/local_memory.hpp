// Memory the system allocates for its caller with LocalAlloc (message texts,
// argument lists, security descriptors): freed once, on every way out.
#pragma once

#include <memory>

namespace norvane {

struct LocalMemoryFree {
  void operator()(void* memory) const;
};

template <class T>
using LocalMemory = std::unique_ptr<T, LocalMemoryFree>;

}  // namespace norvane
