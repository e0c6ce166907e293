/*
 * Decides, from the path text alone and without touching the disk, whether one path lies strictly
 * below another.
 */
#include "installer/safe_path.hpp"

namespace norvane {

bool lies_inside(const std::filesystem::path& base, const std::filesystem::path& inner) {
  auto b = base.lexically_normal();
  auto i = inner.lexically_normal();
  auto rel = i.lexically_relative(b);
  // Empty means no relative path exists, as with differing roots; "." means the same folder, which
  // is not strictly inside.
  if (rel.empty() || rel == ".") return false;
  auto first = *rel.begin();
  // E.g. base C:\a and inner C:\a\..\b give ..\b, which is refused.
  return first != ".." && !rel.is_absolute() && !rel.has_root_name();
}

}  // namespace norvane
