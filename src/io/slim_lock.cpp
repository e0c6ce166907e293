/*
 * SlimLock and SlimCondition map onto an SRWLOCK and a CONDITION_VARIABLE held in pointer-sized
 * fields, used only in exclusive mode.
 */
#include "io/slim_lock.hpp"

#include <windows.h>

namespace norvane {

// The header stores each as a void*, so the casts hold only while both system types are
// pointer-sized.
static_assert(sizeof(SRWLOCK) == sizeof(void*) && sizeof(CONDITION_VARIABLE) == sizeof(void*));

// Both start as a null pointer (SRWLOCK_INIT, CONDITION_VARIABLE_INIT).
void SlimLock::lock() { AcquireSRWLockExclusive(reinterpret_cast<PSRWLOCK>(&lock_)); }
void SlimLock::unlock() { ReleaseSRWLockExclusive(reinterpret_cast<PSRWLOCK>(&lock_)); }

void SlimCondition::sleep(SlimLock& lock) {
  // Flag 0 means an exclusive hold. The call releases the lock while asleep and retakes it before
  // returning, and it can wake spuriously, which the loop in wait absorbs.
  SleepConditionVariableSRW(reinterpret_cast<PCONDITION_VARIABLE>(&condition_),
                            reinterpret_cast<PSRWLOCK>(&lock.lock_), INFINITE, 0);
}
void SlimCondition::notify_all() { WakeAllConditionVariable(reinterpret_cast<PCONDITION_VARIABLE>(&condition_)); }

}  // namespace norvane
