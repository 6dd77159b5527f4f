#pragma once
// A function item in the one form the wrapper generator reads: attributes split by style, the
// visibility, the parsed signature, and the body as unparsed tokens with the span of its braces.

#include <vector>

#include "syntax/error.h"
#include "syntax/token.h"
#include "syntax/tree/tree.h"

namespace quillow {

// A read-only view of a `MaybeItemFn`, valid while the record lives.
struct MaybeItemFnView {
  const std::vector<Syntax>* outer_attributes;
  const std::vector<Syntax>* inner_attributes;
  const Syntax* visibility;  // a `Visibility` node, empty when none is written
  const Syntax* signature;   // a `Signature` node
  const Span* brace_span;
  const TokenStream* body_tokens;
};

struct MaybeItemFn {
  std::vector<Syntax> outer_attributes;
  std::vector<Syntax> inner_attributes;
  Syntax visibility;
  Syntax signature;
  Span brace_span;
  TokenStream body_tokens;

  MaybeItemFnView as_ref() const {
    return MaybeItemFnView{&outer_attributes, &inner_attributes, &visibility,
                           &signature,        &brace_span,       &body_tokens};
  }
};

// The lenient parse of a whole input: attributes, visibility, signature, inner attributes before
// the braces, and a brace group whose content is kept as tokens. Fails on tokens after it.
Result<MaybeItemFn> parse_maybe_item_fn(TokenSlice tokens);

// The record of a strictly parsed `ItemFn` (which must have a body): the inner attributes at the
// start of the body join `inner_attributes`, and the statements are printed back as the body.
MaybeItemFn maybe_item_fn_from(NodeRef item_fn);

}  // namespace quillow
