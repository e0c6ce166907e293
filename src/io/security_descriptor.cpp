/*
 * Converts revision-1 SDDL text into a descriptor that Windows allocates and that the LocalMemory
 * member then holds; on failure the last Win32 error is reported after `context`.
 */
#include "io/security_descriptor.hpp"

#include <windows.h>
#include <sddl.h>

namespace norvane {

Result<SecurityDescriptor> SecurityDescriptor::from_sddl(const std::wstring& sddl, std::string context) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr))
    return fail(Error::io_from_last_error(std::move(context)));
  return SecurityDescriptor(descriptor);
}

}  // namespace norvane
