#pragma once
// A function item in the one form the wrapper generator reads: attributes split by style, the
// visibility, the parsed signature, and the body as unparsed tokens with the span of its braces.

#include <vector>

#include "syntax/error.h"
#include "syntax/token.h"
#include "syntax/tree/tree.h"

namespace quillow {

// A read-only view of a `MaybeItemFn`, valid while the record (and the tree it refers into)
// lives.
struct MaybeItemFnView {
  const std::vector<NodeRef>* outer_attributes;
  const std::vector<NodeRef>* inner_attributes;
  NodeRef visibility;  // a `Visibility` node, invalid or empty when none is written
  NodeRef signature;   // a `Signature` node
  Span brace_span;     // the body's braces: the group, its opening and its closing brace
  Span brace_open;
  Span brace_close;
  const TokenStream* body_tokens;
  bool body_withheld;  // the caller kept the body's content: `body_tokens` is empty without it
};

// The attributes, visibility and signature are handles into syntax trees: those the record owns
// after a lenient parse, or the strictly parsed function's own tree, which must then outlive the
// record. The handles stay valid when the record is moved; it is never copied.
struct MaybeItemFn {
  std::vector<NodeRef> outer_attributes;
  std::vector<NodeRef> inner_attributes;
  NodeRef visibility;
  NodeRef signature;
  Span brace_span;
  Span brace_open;
  Span brace_close;
  TokenStream body_tokens;
  bool body_withheld = false;
  // The trees of a lenient parse. A vector keeps its elements in place when it is moved.
  std::vector<Syntax> owned_trees;

  MaybeItemFn() = default;
  MaybeItemFn(MaybeItemFn&&) = default;
  MaybeItemFn& operator=(MaybeItemFn&&) = default;
  MaybeItemFn(const MaybeItemFn&) = delete;
  MaybeItemFn& operator=(const MaybeItemFn&) = delete;

  MaybeItemFnView as_ref() const {
    return MaybeItemFnView{&outer_attributes, &inner_attributes, visibility,
                           signature,         brace_span,        brace_open,
                           brace_close,       &body_tokens,      body_withheld};
  }
};

// The lenient parse of a whole input: attributes, visibility, signature, inner attributes before
// the braces, and a brace group whose content is kept as tokens. Fails on tokens after it.
Result<MaybeItemFn> parse_maybe_item_fn(TokenSlice tokens);

// The record of a strictly parsed `ItemFn` (which must have a body), referring into its tree:
// the inner attributes at the start of the body join `inner_attributes`, and the statements are
// printed back as the body.
MaybeItemFn maybe_item_fn_from(NodeRef item_fn);

}  // namespace quillow
