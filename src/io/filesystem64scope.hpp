// Turns the WOW64 file-system redirection off for the creating thread while
// it lives, so that a 32-bit process sees the real system folders. Does
// nothing on an x86 machine. Must end on the thread that created it.
#pragma once

struct HINSTANCE__;

namespace norvane {

class Filesystem64Scope {
 public:
  Filesystem64Scope();
  ~Filesystem64Scope();
  Filesystem64Scope(const Filesystem64Scope&) = delete;
  Filesystem64Scope& operator=(const Filesystem64Scope&) = delete;

  bool active() const { return module_ != nullptr; }

 private:
  HINSTANCE__* module_ = nullptr;
  void* state_ = nullptr;
};

}  // namespace norvane
