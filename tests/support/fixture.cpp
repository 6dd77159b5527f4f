/*
 * Turns test text into tokens and checks errors against places in that text. Inputs are lexed into
 * one source map shared by the whole fixture, and the checks look spans up in that map, so an
 * error has to come from tokens lexed through the same fixture. `error_is` first requires a single
 * message with one span, then leaves the position to `span_is`, and each mismatch is reported with
 * the text found.
 */
#include "tests/support/fixture.h"

#include "syntax/lexer.h"

namespace quillow::testing {

TokenStream Fixture::lex(std::string_view text) {
  auto name = "input" + std::to_string(map_.span_count());
  Result<TokenStream> r = quillow::lex(map_, std::move(name), std::string(text));
  if (!r.ok()) {
    // `this->` is needed because the parameter `text` hides the member function of that name.
    ADD_FAILURE() << "lex error: " << r.error().text() << " at " << this->text(r.error().span());
    return TokenStream();
  }
  return std::move(r).value();
}

std::string Fixture::text(Span span) const {
  if (map_.is_call_site(span)) return "<call site>";
  return std::string(map_.text(span));
}

::testing::AssertionResult Fixture::span_is(Span span, const Place& place) const {
  if (place.call_site) {
    if (map_.is_call_site(span)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "at `" << text(span) << "` (" << map_.describe(span) << "), expected the call site";
  }
  if (map_.is_call_site(span)) {
    return ::testing::AssertionFailure() << "at the call site, expected `" << place.text << '`';
  }
  // The search covers the file the span itself lies in, not a file named by the caller.
  std::string_view file = map_.file_text(map_.file_of(span));
  size_t found = std::string_view::npos;
  size_t from = 0;
  // Runs `nth + 1` times. Each search restarts one byte after the last hit, so overlapping matches
  // count: in `aaa`, occurrence 1 of `aa` is at byte 1.
  for (int i = 0; i <= place.nth; ++i) {
    found = file.find(place.text, from);
    if (found == std::string_view::npos) {
      return ::testing::AssertionFailure()
             << "the source has no occurrence " << place.nth << " of `" << place.text << '`';
    }
    from = found + 1;
  }
  if (map_.start(span) == found && map_.end(span) == found + place.text.size()) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "at `" << text(span) << "` (" << map_.describe(span) << "), expected occurrence "
         << place.nth << " of `" << place.text << "` at byte " << found;
}

::testing::AssertionResult Fixture::error_is(const Error& e, std::string_view message,
                                             const Place& place) const {
  if (e.messages().size() != 1) {
    return ::testing::AssertionFailure() << e.messages().size() << " messages, expected one";
  }
  const ErrorMessage& m = e.messages().front();
  if (m.text != message) {
    return ::testing::AssertionFailure() << "message \"" << m.text << "\" at `" << text(m.start)
                                         << "`, expected \"" << message << '"';
  }
  if (m.start != m.end) {
    return ::testing::AssertionFailure()
           << "spans from `" << text(m.start) << "` to `" << text(m.end) << "`, expected one span";
  }
  return span_is(m.start, place);
}

}  // namespace quillow::testing
