// Small path and text helpers beside the package sources.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "error.hpp"

namespace norvane {

// The components, each percent-encoded, joined with "/".
std::string path_to_url_segments(const std::filesystem::path& path);
// A text as one URL path segment: every byte but the unreserved characters
// (letters, digits, "-", ".", "_", "~") percent-encoded.
std::string url_segment(std::string_view text);
// The entries of folder \ relative that are not plain files, in listing order.
Result<std::vector<std::filesystem::path>> list_folder_entries(const std::filesystem::path& folder,
                                                               const std::filesystem::path& relative);
// The text before and after the first occurrence of `separator`; the whole
// text and nothing when it does not occur.
std::pair<std::string, std::optional<std::string>> split_once_owned(std::string_view text, char separator);

}  // namespace norvane
