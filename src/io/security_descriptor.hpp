// A security descriptor made from its SDDL text, owned for the lifetime of
// the objects that are created with it.
#pragma once

#include <string>

#include "error.hpp"
#include "io/local_memory.hpp"

namespace norvane {

class SecurityDescriptor {
 public:
  // `context` opens the error's text.
  static Result<SecurityDescriptor> from_sddl(const std::wstring& sddl, std::string context);

  // The SECURITY_DESCRIPTOR.
  void* get() const { return memory_.get(); }

 private:
  explicit SecurityDescriptor(void* memory) : memory_(memory) {}
  LocalMemory<void> memory_;
};

}  // namespace norvane
