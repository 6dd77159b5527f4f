// Unrecognized arguments become compiler warnings: each one is the use of a constant marked
// deprecated, placed at the offending token, whose note carries the parser's message.
#include "src/attr/attr_messages.h"
#include "src/attr/instrument_args.h"
#include "syntax/literal.h"
#include "syntax/quote.h"

namespace quillow {

TokenStream compile_warning(Span span, std::string_view note) {
  static const Template kWarning{
      "#[warn(deprecated)] { "
      "  #[deprecated(since = \"not actually deprecated\", note = $msg)] "
      "  const QUILLOW_INSTRUMENT_WARNING: () = (); "
      "  let _ = QUILLOW_INSTRUMENT_WARNING; "
      "}"};
  return kWarning.expand(span, {{"msg", make_string_literal(note, span)}});
}

TokenStream InstrumentArgs::warnings() const {
  // Without warnings nothing is emitted: an empty block per function is one more statement
  // for the compiler to expand and check.
  if (pending_warnings.empty()) return {};
  TokenStream blocks;
  for (const Error& w : pending_warnings) {
    std::string note(msg::unrecognized_input_prefix);
    note += w.text();
    blocks.append(compile_warning(w.span(), note));
  }
  TokenStream out;
  out.group(Delimiter::Brace, blocks, Span::call_site());
  return out;
}

}  // namespace quillow
