#include "src/expand/async_info.h"

#include <string>
#include <string_view>
#include <vector>

#include "src/expand/params.h"
#include "src/expand/visitors.h"
#include "syntax/tree/views.h"

namespace quillow {
namespace {

bool is_async_fn(NodeRef item) {
  return item.is(NodeKind::ItemFn) && FnItemView{item}.sig().asyncness() != nullptr;
}

// The text of a path expression's path, or nothing for any other expression.
std::optional<std::string> path_expr_text(NodeRef expr) {
  if (!expr.is(NodeKind::ExprPath)) return std::nullopt;
  return path_to_string(path_of(expr));
}

// The last expression statement of the body, with or without its semicolon; `let` bindings,
// items and macro statements after it do not count.
NodeRef tail_statement(const std::vector<NodeRef>& stmts) {
  for (auto it = stmts.rbegin(); it != stmts.rend(); ++it)
    if (it->is(NodeKind::StmtExpr)) return *it;
  return NodeRef();
}

// The first item statement at the top level of the body that declares an async function named
// `name`.
NodeRef inner_async_fn_stmt(const std::vector<NodeRef>& stmts, std::string_view name) {
  for (NodeRef stmt : stmts) {
    NodeRef item = stmt_item(stmt);
    if (!stmt.is(NodeKind::StmtItem) || !is_async_fn(item)) continue;
    const Token* fn_name = FnItemView{item}.sig().name();
    if (fn_name && ident_text(*fn_name) == name) return stmt;
  }
  return NodeRef();
}

// The type of the first parameter `_self` that is a path type, looked through one reference:
// what `Self` meant in the method the inner function was moved out of.
std::optional<Syntax> receiver_type_of(NodeRef inner_fn) {
  for (NodeRef param : FnItemView{inner_fn}.sig().inputs()) {
    if (!param.is(NodeKind::Param)) continue;
    const Token* name = pattern_ident(param.child(NodeCategory::Pat));
    if (!name || ident_text(*name) != "_self") continue;
    NodeRef type = param.child(NodeCategory::Type);
    if (type.is(NodeKind::TypeRef)) type = type.child(NodeCategory::Type);
    if (type.is(NodeKind::TypePath)) return Syntax::copy_of(type);
  }
  return std::nullopt;
}

}  // namespace

std::optional<AsyncInfo> from_fn(NodeRef item_fn) {
  FnItemView fn{item_fn};
  if (fn.sig().asyncness()) return std::nullopt;
  std::vector<NodeRef> stmts = fn.stmts();
  NodeRef tail = tail_statement(stmts);
  NodeRef expr = stmt_expr(tail);
  if (!expr) return std::nullopt;
  if (expr.is(NodeKind::ExprAsync))
    return AsyncInfo{tail, AsyncBlockShape{expr, false}, std::nullopt, item_fn};

  // `...Box::pin(first, ..)`: the callee's text is only tested for its ending.
  if (!expr.is(NodeKind::ExprCall)) return std::nullopt;
  std::optional<std::string> callee = path_expr_text(call_callee(expr));
  if (!callee || !callee->ends_with("Box::pin")) return std::nullopt;
  std::vector<NodeRef> args = call_args(expr);
  if (args.empty()) return std::nullopt;
  NodeRef first = args.front();
  if (first.is(NodeKind::ExprAsync))
    return AsyncInfo{tail, AsyncBlockShape{first, true}, std::nullopt, item_fn};

  // `Box::pin(run(..))` with `async fn run` declared in the body.
  if (!first.is(NodeKind::ExprCall)) return std::nullopt;
  std::optional<std::string> wanted = path_expr_text(call_callee(first));
  if (!wanted) return std::nullopt;
  NodeRef declaration = inner_async_fn_stmt(stmts, *wanted);
  if (!declaration) return std::nullopt;
  NodeRef inner = stmt_item(declaration);
  return AsyncInfo{declaration, InnerFunctionShape{inner}, receiver_type_of(inner), item_fn};
}

}  // namespace quillow
