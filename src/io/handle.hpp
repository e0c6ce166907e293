// An owned Windows HANDLE, closed when it goes out of scope.
#pragma once

#include <cstdint>
#include <utility>

namespace norvane {

class OwnedHandle {
 public:
  OwnedHandle() = default;
  explicit OwnedHandle(void* handle) : handle_(handle) {}
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  OwnedHandle(OwnedHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  OwnedHandle& operator=(OwnedHandle&& other) noexcept {
    if (this != &other) reset(std::exchange(other.handle_, nullptr));
    return *this;
  }
  ~OwnedHandle() { reset(); }

  // Neither null nor INVALID_HANDLE_VALUE.
  bool valid() const { return handle_ != nullptr && handle_ != invalid_value(); }
  explicit operator bool() const { return valid(); }
  void* get() const { return handle_; }
  void* release() { return std::exchange(handle_, nullptr); }
  // Closes the held handle (a failure to close is ignored) and takes `handle`.
  void reset(void* handle = nullptr);

 private:
  static void* invalid_value() { return reinterpret_cast<void*>(static_cast<std::intptr_t>(-1)); }
  void* handle_ = nullptr;
};

}  // namespace norvane
