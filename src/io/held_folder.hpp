// A fresh folder under a random name, created with a given access and held
// open without delete sharing while it is in use, so that it can be neither
// renamed away nor swapped for a link.
#pragma once

#include <filesystem>
#include <string_view>

#include "error.hpp"
#include "io/handle.hpp"
#include "io/security_descriptor.hpp"

namespace norvane {

struct HeldFolder {
  std::filesystem::path path;
  OwnedHandle handle;
};

// `<parent>\<stem><random number>`, new (an existing name is never reused);
// `what` names the folder in errors ("the <what> <path> was changed").
Result<HeldFolder> create_held_folder(const std::filesystem::path& parent, std::wstring_view stem,
                                      const SecurityDescriptor& access, std::string_view what);

}  // namespace norvane
