// The four texts of the error view, from an error or from a child's "err".
#pragma once

#include <string>
#include <string_view>

#include "error.hpp"
#include "localization/localization.hpp"

namespace norvane {

struct ErrorViewTexts {
  std::string title;
  std::string message;
  std::string kind;
  std::string detail;
  bool operator==(const ErrorViewTexts&) const = default;
};

// The kind names the failure at the end of a Ref chain; the detail renders
// the error as given, chain included.
ErrorViewTexts error_view_texts(const Error& error, const Localization& error_texts);
// A child reported its own error: its text is the kind, there is no detail.
ErrorViewTexts reported_error_texts(std::string_view reported, const Localization& error_texts);

}  // namespace norvane
