#include "view/error_texts.hpp"

namespace norvane {

namespace {

constexpr std::uint8_t title_id = 0;
constexpr std::uint8_t message_id = 1;

}  // namespace

ErrorViewTexts error_view_texts(const Error& error, const Localization& error_texts) {
  return {localized_text_owned(error_texts, title_id), localized_text_owned(error_texts, message_id),
          localized_text_owned(error_texts, error.text_id()), error.debug()};
}

ErrorViewTexts reported_error_texts(std::string_view reported, const Localization& error_texts) {
  return {localized_text_owned(error_texts, title_id), localized_text_owned(error_texts, message_id),
          std::string(reported), {}};
}

}  // namespace norvane
