/*
 * Gives LocalMemory its deleter, returning system-allocated memory through LocalFree.
 */
#include "io/local_memory.hpp"

#include <windows.h>

namespace norvane {

// unique_ptr calls this only when it holds a non-null pointer.
void LocalMemoryFree::operator()(void* memory) const { LocalFree(memory); }

}  // namespace norvane
