#include "src/lib/instrument.h"

#include "src/attr/attr_messages.h"
#include "src/expand/async_info.h"
#include "src/expand/gen_async.h"
#include "src/expand/gen_function.h"
#include "src/expand/item_fn.h"
#include "syntax/diagnostics.h"
#include "syntax/literal.h"
#include "syntax/quote.h"
#include "syntax/tree/parse.h"
#include "syntax/tree/views.h"

namespace quillow {
namespace {

// The printed name of the function: `r#` kept for a raw identifier.
std::string fn_name_of(NodeRef signature) {
  const Token* name = signature.first_ident_after_fn();
  return name ? ident_text(*name) : std::string();
}

// `compile_error!("...");` at the call site. The semicolon makes the invocation a complete item
// wherever the function stood, so the compiler reports the refusal alone.
TokenStream const_fn_refusal() {
  static const Template kRefusal{"compile_error!($message);"};
  Span cs = Span::call_site();
  return kRefusal.expand(cs, {{"message", make_string_literal(msg::const_fn_refused, cs)}});
}

}  // namespace

TokenStream instrument(TokenSlice args, TokenSlice item) {
  Result<InstrumentArgs> parsed = parse_instrument_args(args);
  // Faulty arguments are the only thing reported; the item is dropped.
  if (!parsed) return compile_error_tokens(parsed.error());
  Result<TokenStream> precise = instrument_precise(*parsed, item);
  if (precise) return std::move(precise).value();
  // The strict path's error is never shown: the lenient path reports what matters.
  return instrument_speculative(std::move(parsed).value(), item);
}

Result<TokenStream> instrument_precise(InstrumentArgs args, TokenSlice item) {
  Result<Syntax> parsed = parse_fn_item(item);
  if (!parsed) return std::move(parsed).error();
  NodeRef item_fn = parsed->root();
  NodeRef signature = item_fn.child(NodeKind::Signature);
  std::string fn_name = fn_name_of(signature);
  if (SignatureView{signature}.constness()) return const_fn_refusal();
  // A function that only builds and returns a future gets that future instrumented instead.
  if (std::optional<AsyncInfo> info = from_fn(item_fn))
    return gen_async(*std::move(info), std::move(args), fn_name);
  MaybeItemFn f = maybe_item_fn_from(item_fn);
  return gen_function(f.as_ref(), std::move(args), fn_name, nullptr);
}

TokenStream instrument_speculative(InstrumentArgs args, TokenSlice item) {
  Result<MaybeItemFn> f = parse_maybe_item_fn(item);
  if (!f) return compile_error_tokens(f.error());
  std::string fn_name = fn_name_of(f->signature);
  return gen_function(f->as_ref(), std::move(args), fn_name, nullptr);
}

}  // namespace quillow
