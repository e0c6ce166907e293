// What the system says of a file's Authenticode signature: it must verify,
// the signer's chain must end in a trusted root and pass the code-signing
// policy, and the signer must be the expected one.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace norvane {

// Why the content of `file` (an open handle on the file at `path`; the path
// only names it for the verifier) is refused, or nothing when it is signed by
// `signer`, the common name the leaf certificate's subject must carry.
std::optional<std::string> authenticode_refusal(void* file, const std::filesystem::path& path,
                                                std::string_view signer);

}  // namespace norvane
