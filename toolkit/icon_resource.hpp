// An icon of the program's own resources, read back as the bytes of an .ico
// file, so the icon is stored once (where Windows shows it) and still
// decodes like any other picture.
#pragma once

#include <vector>

#include "toolkit/error.hpp"

namespace tk {

Result<std::vector<unsigned char>> icon_file_from_resources(int group_id);

}  // namespace tk
