/*
 * Builds one-message errors; a single span serves as both the start and the end.
 */
#include "syntax/error.h"

namespace quillow {

Error::Error(Span span, std::string text) : messages_{ErrorMessage{std::move(text), span, span}} {}

Error::Error(Span start, Span end, std::string text)
    : messages_{ErrorMessage{std::move(text), start, end}} {}

}  // namespace quillow
