// Opening a file to read it from start to end, others may read it meanwhile
// but not change it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "error.hpp"
#include "io/handle.hpp"

namespace norvane {

// `context` opens the error's text.
Result<OwnedHandle> open_file_for_reading(const std::filesystem::path& path, std::string context);
// The size of an open file, when the system tells it.
std::optional<std::uint64_t> file_size(const OwnedHandle& file);

}  // namespace norvane
