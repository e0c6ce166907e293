// The toolkit's own error value: it stands alone and knows nothing of the
// program that uses it.
#pragma once

#include <cstdint>
#include <expected>
#include <string>

namespace tk {

struct Error {
  std::string message;
  std::uint32_t code = 0;  // the Win32 error code, when one caused it
};

template <class T>
using Result = std::expected<T, Error>;
using VoidResult = Result<void>;

inline std::unexpected<Error> fail(std::string message, std::uint32_t code = 0) {
  return std::unexpected(Error{std::move(message), code});
}

}  // namespace tk
