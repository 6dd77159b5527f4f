#pragma once
// Thin typed views over syntax-tree nodes: value handles whose accessors find children by kind.
// They own nothing and are valid while the tree they point into lives.

#include <vector>

#include "syntax/token.h"
#include "syntax/tree/tree.h"
#include "syntax/tree/views.def"

namespace quillow {

// True for an inner attribute (`#![...]`).
bool attr_is_inner(NodeRef attr);

// A function signature: `const async unsafe extern "C" fn name<G>(params) -> R where W`.
struct SignatureView {
  NodeRef node;  // a `Signature`

#define QUILLOW_VIEW_FIELD(name, kind) \
  NodeRef name() const {               \
    return node.child(NodeKind::kind); \
  }
  QUILLOW_SIGNATURE_FIELDS(QUILLOW_VIEW_FIELD)
#undef QUILLOW_VIEW_FIELD

  // The qualifier keyword `s` when written before `fn`: after it, `async` is the name of a
  // function of the 2015 edition.
  const Token* qualifier(Symbol s) const;
  const Token* constness() const {
    return qualifier(sym::kw_const);
  }
  const Token* asyncness() const {
    return qualifier(sym::kw_async);
  }
  const Token* unsafety() const {
    return qualifier(sym::kw_unsafe);
  }
  const Token* fn_token() const {
    return node.token(sym::kw_fn);
  }
  const Token* name() const {
    return node.first_ident_after_fn();
  }
  // The parenthesis group of the parameters, with its three spans.
  const Token* paren_group() const {
    return params().group();
  }
  // Receiver, Param and Variadic nodes, in order.
  std::vector<NodeRef> inputs() const {
    return params().child_nodes();
  }
  // The return type itself, without `->`; invalid when none is written.
  NodeRef output() const {
    return ret_type().child(NodeCategory::Type);
  }

  // The pieces of the signature as tokens, for code that rebuilds one around a new body.
  // `default`, `const`, `async`, `unsafe` and `safe`, as written, before the ABI.
  TokenStream qualifier_tokens() const;
  // `<...>` as written, separating and trailing commas included; empty without generics.
  TokenStream generics_tokens() const {
    return generics().tokens();
  }
  // The parameter group `( ... )` with its own spans.
  TokenStream params_tokens() const {
    return params().tokens();
  }
  // `-> Type`, or empty.
  TokenStream ret_type_tokens() const {
    return ret_type().tokens();
  }
  TokenStream where_tokens() const {
    return where_clause().tokens();
  }
};

// A function item: attributes, visibility, signature and body (or `;`).
struct FnItemView {
  NodeRef node;  // an `ItemFn`

#define QUILLOW_VIEW_FIELD(name, kind) \
  NodeRef name() const {               \
    return node.child(NodeKind::kind); \
  }
  QUILLOW_FN_ITEM_FIELDS(QUILLOW_VIEW_FIELD)
#undef QUILLOW_VIEW_FIELD

  SignatureView sig() const {
    return SignatureView{signature()};
  }
  // The attributes written before the item.
  std::vector<NodeRef> outer_attrs() const {
    return node.children_of(NodeKind::Attr);
  }
  // The inner attributes at the start of the body.
  std::vector<NodeRef> inner_attrs() const {
    return block().children_of(NodeKind::Attr);
  }
  // The item's attribute list: the outer attributes, then the inner ones of the body.
  std::vector<NodeRef> attrs() const;
  // The statements of the body, in order.
  std::vector<NodeRef> stmts() const;
};

// The expression of an expression or macro statement; invalid for other statements.
NodeRef stmt_expr(NodeRef stmt);
// The item of an item statement; invalid for other statements.
inline NodeRef stmt_item(NodeRef stmt) {
  return stmt.child(NodeCategory::Item);
}
// The callee of a call expression.
inline NodeRef call_callee(NodeRef call) {
  return call.child(NodeCategory::Expr);
}
// The arguments of a call or method call, in order.
std::vector<NodeRef> call_args(NodeRef call);
// The path of a path expression, path type or struct literal.
inline NodeRef path_of(NodeRef n) {
  return n.child(NodeKind::Path);
}

}  // namespace quillow
