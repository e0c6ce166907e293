// Replacing a file that a running program or an open handle holds: Windows
// lets such a file be renamed, so it is moved aside in its own folder and
// deleted as soon as nothing holds it (at the latest at the next restart).
#pragma once

#include <filesystem>
#include <string_view>

#include "error.hpp"
#include "io/link_guard.hpp"

namespace norvane {

// Renames `target` to a free "<name>.<n>.norvane-old" beside it and returns
// that path (empty when `target` does not exist). A target that cannot be
// renamed is an IO error saying it is in use.
Result<std::filesystem::path> move_aside(const std::filesystem::path& target);

// Puts a file moved aside back under its old name.
VoidResult move_back(const std::filesystem::path& aside, const std::filesystem::path& target);

// Deletes a file moved aside, or, while it is held, marks it for deletion at
// the next restart (which needs administrator rights; without them a later
// run removes it). Nothing is deleted through a link (`guard`).
void discard_moved_aside(const LinkGuard& guard, const std::filesystem::path& aside);

// Deletes what earlier runs moved aside from `name` in `folder`, which
// `guard` covers; a file that is still held stays for a later run. One that
// the guard refuses is that error, and nothing it leads to is deleted.
VoidResult remove_moved_aside(const LinkGuard& guard, const std::filesystem::path& folder, std::wstring_view name);

}  // namespace norvane
