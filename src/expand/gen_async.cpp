#include "src/expand/gen_async.h"

#include <vector>

#include "src/expand/gen_block.h"
#include "src/expand/gen_function.h"
#include "src/expand/item_fn.h"
#include "syntax/check.h"
#include "syntax/quote.h"
#include "syntax/tree/views.h"

namespace quillow {
namespace {

// The async block again, always `async move`, around the instrumented body; its attributes stay
// in front of `async`. A boxing call stays the call written, with its other arguments: the
// callee is only known to end in `Box::pin`, and another function of that name may well return
// another type. A semicolon that ended the statement stays: without it, a statement followed by
// others would no longer parse, and a function whose body discarded the future would now return
// it.
TokenStream rebuild_async_block(const AsyncBlockShape& shape, NodeRef stmt, NodeRef params,
                                InstrumentArgs args, std::string_view fn_name) {
  static const Template kBlock{"$attrs async move { $body }"};
  static const Template kBoxed{"$callee $args $semi"};
  TokenStream block = shape.block_expr.child(NodeKind::Block).tokens();
  TokenStream body = gen_block(block, params, true, std::move(args), fn_name, nullptr);
  TokenStream attrs;
  for (NodeRef attr : shape.block_expr.children_of(NodeKind::Attr)) attr.print(attrs);
  TokenStream semi;
  if (const Token* t = stmt.punct(';')) semi.push(*t);
  TokenStream future = kBlock.expand(Span::call_site(), {{"attrs", attrs}, {"body", body}});
  if (!shape.boxed) {
    future.append(semi);
    return future;
  }

  NodeRef call = stmt_expr(stmt);
  TokenStream callee = call_callee(call).tokens();
  TokenStream call_args_tokens;
  // The async block is the first argument.
  std::vector<NodeRef> written_args = call_args(call);
  call_args_tokens.append(future);
  for (size_t i = 1; i < written_args.size(); ++i) {
    call_args_tokens.punct(',', Spacing::Alone, Span::call_site());
    written_args[i].print(call_args_tokens);
  }
  NodeRef arg_list = call.child(NodeKind::ArgList);
  TokenStream group;
  group.group(Delimiter::Parenthesis, call_args_tokens,
              arg_list ? arg_list.span() : Span::call_site());
  return kBoxed.expand(Span::call_site(), {{"callee", callee}, {"args", group}, {"semi", semi}});
}

// The complete instrumented definition of the inner async function, with the outer function's
// name as the span's default name and `Self` standing for the receiver type in custom fields.
TokenStream rebuild_inner_function(const InnerFunctionShape& shape,
                                   const std::optional<Syntax>& receiver_type, InstrumentArgs args,
                                   std::string_view fn_name) {
  MaybeItemFn f = maybe_item_fn_from(shape.inner_function);
  return gen_function(f.as_ref(), std::move(args), fn_name,
                      receiver_type ? &*receiver_type : nullptr);
}

}  // namespace

TokenStream gen_async(AsyncInfo info, InstrumentArgs args, std::string_view fn_name) {
  FnItemView outer{info.outer_function};
  NodeRef block = outer.block();
  std::vector<NodeRef> stmts;
  for (NodeRef n : block.child_nodes())
    if (!n.is(NodeKind::Attr)) stmts.push_back(n);

  // The first statement equal to the recognised one, spans aside, is the one replaced.
  size_t replaced = 0;
  while (replaced < stmts.size() && !structurally_equal(stmts[replaced], info.replaced_statement))
    ++replaced;
  QUILLOW_CHECK(replaced < stmts.size());

  TokenStream replacement;
  if (const auto* b = std::get_if<AsyncBlockShape>(&info.shape))
    replacement =
        rebuild_async_block(*b, stmts[replaced], outer.sig().params(), std::move(args), fn_name);
  else
    replacement = rebuild_inner_function(std::get<InnerFunctionShape>(info.shape),
                                         info.receiver_type, std::move(args), fn_name);

  TokenStream out;
  for (NodeRef attr : outer.outer_attrs()) attr.print(out);
  if (NodeRef vis = outer.visibility()) vis.print(out);
  outer.signature().print(out);
  size_t braces = out.open_group(Delimiter::Brace, Span::call_site());
  for (NodeRef attr : outer.inner_attrs()) attr.print(out);
  for (size_t i = 0; i < stmts.size(); ++i) {
    if (i == replaced)
      out.append(replacement);
    else
      stmts[i].print(out);
  }
  out.close_group(braces);
  return out;
}

}  // namespace quillow
