#include "io/machine_lock.hpp"

#include <windows.h>
#include <tlhelp32.h>

#include <map>
#include <string>

#include "io/console.hpp"
#include "io/security_descriptor.hpp"
#include "util/strings.hpp"

namespace norvane {
namespace {

constexpr const wchar_t* lock_name = L"Global\\NorvaneSetupPlan";

// The mark's name: the holder's process id and creation time, so that a
// reused process id never carries an ended holder's mark.
std::wstring mark_name(std::uint32_t process_id, std::uint64_t created) {
  return std::wstring(lock_name) + L"." + std::to_wstring(process_id) + L"." + std::to_wstring(created);
}

std::optional<std::uint64_t> creation_time(HANDLE process) {
  FILETIME created{}, exited{}, kernel{}, user{};
  if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return std::nullopt;
  return (static_cast<std::uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

std::optional<std::uint64_t> creation_time_of(std::uint32_t process_id) {
  OwnedHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id));
  if (!process) return std::nullopt;
  // An ended process keeps its times while a handle is open: not an ancestor.
  DWORD code = 0;
  if (!GetExitCodeProcess(process.get(), &code) || code != STILL_ACTIVE) return std::nullopt;
  return creation_time(process.get());
}

// Whether a running ancestor of this process holds the lock: each parent in
// turn, as long as it started before its child (else its id was reused by
// an unrelated process), is looked for by its mark.
bool ancestor_holds_lock() {
  OwnedHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return false;
  std::map<std::uint32_t, std::uint32_t> parent_of;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry))
    parent_of[entry.th32ProcessID] = entry.th32ParentProcessID;
  std::uint32_t child = GetCurrentProcessId();
  auto child_created = creation_time(GetCurrentProcess());
  for (int depth = 0; depth < 32 && child_created; ++depth) {
    auto parent = parent_of.find(child);
    if (parent == parent_of.end() || parent->second == 0 || parent->second == child) return false;
    auto created = creation_time_of(parent->second);
    if (!created || *created > *child_created) return false;
    OwnedHandle mark(OpenEventW(SYNCHRONIZE, FALSE, mark_name(parent->second, *created).c_str()));
    if (mark) return true;
    child = parent->second;
    child_created = created;
  }
  return false;
}

// Every user may wait on the lock and its marks and release the lock when
// held; only the system and administrators may change them. (Waiting and
// releasing are no write rights, so objects made by an elevated setup are
// usable by a limited one.)
class EveryoneMayWait {
 public:
  EveryoneMayWait()
      : descriptor_(SecurityDescriptor::from_sddl(L"D:(A;;GA;;;SY)(A;;GA;;;BA)(A;;0x00100001;;;WD)", {})) {
    if (descriptor_) attributes_.lpSecurityDescriptor = descriptor_->get();
  }
  EveryoneMayWait(const EveryoneMayWait&) = delete;
  EveryoneMayWait& operator=(const EveryoneMayWait&) = delete;
  SECURITY_ATTRIBUTES* get() { return &attributes_; }

 private:
  Result<SecurityDescriptor> descriptor_;
  SECURITY_ATTRIBUTES attributes_{sizeof attributes_, nullptr, FALSE};
};

}  // namespace

Result<MachineLock> MachineLock::acquire() {
  MachineLock lock;
  EveryoneMayWait security;
  OwnedHandle mutex(CreateMutexExW(security.get(), lock_name, 0, SYNCHRONIZE | MUTEX_MODIFY_STATE));
  if (!mutex) return fail(Error::io_from_last_error("cannot open the setup lock " + to_utf8(lock_name)));
  DWORD waited = WaitForSingleObject(mutex.get(), 0);
  if (waited == WAIT_TIMEOUT) {
    // The setup that started this one holds it for this plan.
    if (ancestor_holds_lock()) {
      trace("Another setup that started this one is running: not waiting for it");
      return lock;
    }
    trace("Waiting for another setup to finish");
    waited = WaitForSingleObject(mutex.get(), INFINITE);
  }
  // Abandoned: its holder ended without releasing it, and this thread has it now.
  if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED)
    return fail(Error::io_from_last_error("cannot wait for the setup lock " + to_utf8(lock_name)));
  lock.mutex_ = std::move(mutex);
  if (auto created = creation_time(GetCurrentProcess()))
    lock.mark_.reset(CreateEventW(security.get(), TRUE, FALSE, mark_name(GetCurrentProcessId(), *created).c_str()));
  return lock;
}

MachineLock::~MachineLock() {
  mark_.reset();
  if (mutex_) ReleaseMutex(mutex_.get());
}

}  // namespace norvane
