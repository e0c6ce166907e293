/*
 * Assembles the error view's texts. Both functions take the generic title and message from the
 * error text table, and differ only in where the kind and the detail come from.
 */
#include "view/error_texts.hpp"

namespace norvane {

ErrorViewTexts error_view_texts(const Error& error, const Localization& error_texts) {
  return {localized_text_owned(error_texts, ErrorText::Title), localized_text_owned(error_texts, ErrorText::Message),
          localized_text_owned(error_texts, error.text_id()), error.debug()};
}

ErrorViewTexts reported_error_texts(std::string_view reported, const Localization& error_texts) {
  return {localized_text_owned(error_texts, ErrorText::Title), localized_text_owned(error_texts, ErrorText::Message),
          std::string(reported), {}};
}

}  // namespace norvane
