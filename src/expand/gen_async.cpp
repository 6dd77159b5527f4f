#include "src/expand/gen_async.h"

#include <vector>

#include "src/expand/gen_block.h"
#include "src/expand/gen_function.h"
#include "src/lib/item_fn.h"
#include "syntax/check.h"
#include "syntax/quote.h"
#include "syntax/tree/views.h"

namespace quillow {
namespace {

// The async block again, always `async move`, around the instrumented body; its attributes stay
// in front of `async`, and a boxing call is written as `::std::boxed::Box::pin`. A semicolon that
// ended the statement stays: without it, a statement followed by others would no longer parse,
// and a function whose body discarded the future would now return it.
TokenStream rebuild_async_block(const AsyncBlockShape& shape, NodeRef stmt, NodeRef params,
                                InstrumentArgs args, std::string_view fn_name) {
  static const Template kBlock{"$attrs async move { $body } $semi"};
  static const Template kBoxed{"::std::boxed::Box::pin($attrs async move { $body }) $semi"};
  TokenStream block = shape.block_expr.child(NodeKind::Block).tokens();
  TokenStream body = gen_block(block, params, true, std::move(args), fn_name, nullptr);
  TokenStream attrs;
  for (NodeRef attr : shape.block_expr.children_of(NodeKind::Attr)) attr.print(attrs);
  TokenStream semi;
  if (const Token* t = stmt.punct(';')) semi.push(*t);
  const Template& t = shape.boxed ? kBoxed : kBlock;
  return t.expand(Span::call_site(), {{"attrs", attrs}, {"body", body}, {"semi", semi}});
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
