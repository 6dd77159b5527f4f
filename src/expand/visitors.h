#pragma once
// Path text and the two rewriting visitors of the code generator.

#include <string>
#include <utility>
#include <vector>

#include "syntax/token.h"
#include "syntax/tree/tree.h"
#include "syntax/tree/visit.h"

namespace quillow {

// The text of a path: its segments' identifiers (`r#` kept) joined by "::". No leading `::`, no
// qualified self, no generic arguments: `::std::boxed::Box::<T>::pin` gives
// "std::boxed::Box::pin". A path without segments gives "". `path` is a `Path` node.
std::string path_to_string(NodeRef path);

// Rewrites the value expressions of custom fields: identifiers equal in text to a `from` become a
// copy of its `to` (text and span), pair after pair with no early exit; a type node that is a
// path type whose path text equals a fixed text becomes a copy of the paired type. Types are not
// entered, and macro tokens stay as written.
class IdentAndTypesRenamer : public MutVisitor {
 public:
  std::vector<std::pair<std::string, Syntax>> type_replacements;
  std::vector<std::pair<Token, Token>> ident_replacements;

  void visit_ident(Tree& tree, Token& ident) override;
  bool visit_type(Tree& tree, NodeSlot slot) override;

  // Runs the renamer over the expression `expr`, which may itself be replaced.
  void visit_expr(Syntax& expr) { visit_root(expr); }
};

// Replaces every impl-Trait type with the inferred type `_`, carried by the span of its `impl`.
class ImplTraitEraser : public MutVisitor {
 public:
  bool visit_type(Tree& tree, NodeSlot slot) override;
};

// A deep copy of `type` with every impl-Trait type erased; `type` itself is not changed.
Syntax erase_impl_trait(NodeRef type);

}  // namespace quillow
