#pragma once
// Recognises the functions that only build and return a future: a body whose tail is an async
// block, a boxing call of one (`Box::pin(async move { .. })`), or a boxing call of an async
// function declared in the same body (`async fn run(..) { .. } Box::pin(run(..))`), the shapes
// that generators of async trait methods write. The span of such a function belongs around the
// future's execution, not around its construction.
//
// Recognition is purely syntactic and reports nothing: a body of any other shape gives no result.

#include <optional>
#include <variant>

#include "syntax/tree/tree.h"

namespace quillow {

// The tail builds the future with an async block, bare or as the first argument of the boxing
// call (`boxed`).
struct AsyncBlockShape {
  NodeRef block_expr;  // the `ExprAsync`
  bool boxed = false;
};

// The tail boxes a call of `inner_function`, an async function declared in the body.
struct InnerFunctionShape {
  NodeRef inner_function;  // the `ItemFn`
};

using AsyncShape = std::variant<AsyncBlockShape, InnerFunctionShape>;

// What the async rewriting needs. Every `NodeRef` points into the tree of the annotated
// function, which must outlive the record.
struct AsyncInfo {
  NodeRef replaced_statement;  // the statement that is rewritten
  AsyncShape shape;
  // The type `Self` stands for inside the inner function: the type of its parameter `_self`,
  // looked through one reference. Only for the inner-function shape, and only when found.
  std::optional<Syntax> receiver_type;
  NodeRef outer_function;  // the annotated `ItemFn`
};

// The shape of `item_fn` (an `ItemFn` with a body), or nothing. An `async fn` has none.
std::optional<AsyncInfo> from_fn(NodeRef item_fn);

}  // namespace quillow
