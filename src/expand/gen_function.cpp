#include "src/expand/gen_function.h"

#include "src/attr/attr_messages.h"
#include "src/expand/gen_block.h"
#include "src/expand/visitors.h"
#include "syntax/literal.h"
#include "syntax/quote.h"
#include "syntax/tree/views.h"

namespace quillow {
namespace {

// `if false { return ::quillow::__private::fake_return::<$ret>(); }` gives the compiler a value
// of the declared return type (impl-Trait types left to inference), so that a body whose type
// does not match is reported against the signature, at `span`. The value comes from a call of a
// function that never returns rather than from a diverging expression: nothing after it is
// unreachable, so the block needs no lint attribute, which a crate that forbids the lint
// (`#![forbid(unused)]`) would refuse. The function is the runtime's, not one defined here, which
// would be one more item per function for the compiler to check. For `!` the call itself
// diverges, which clippy reports inside the `return` unless allowed.
TokenStream fake_return(TokenSlice ret, Span span, bool never = false) {
  static const Template kFakeReturn{
      "$( #[allow(clippy::$diverging)] )? "
      "if false { return ::quillow::__private::fake_return::<$ret>(); }"};
  TokenStream diverging;
  if (never) diverging.ident(intern("diverging_sub_expression"), span);
  return kFakeReturn.expand(span, {{"ret", ret}, {"diverging", diverging}});
}

// `!`, possibly in parentheses or in the invisible group of a `macro_rules!` capture.
bool is_never(NodeRef type) {
  while (type.is(NodeKind::TypeParen) || type.is(NodeKind::TypeGroup))
    type = type.child(NodeCategory::Type);
  return type.is(NodeKind::TypeNever);
}

bool returns_never(NodeRef signature) {
  NodeRef ret_type = signature.child(NodeKind::RetType);
  NodeRef type = ret_type ? ret_type.child(NodeCategory::Type) : NodeRef();
  return type && is_never(type);
}

// The declared return type with impl-Trait types erased and its span; `()` at the call site and
// the name's span without one. A body that runs in the function itself (`in_function`) needs no
// type: `_` leaves it to the function's own, and clippy does not judge the signature's type a
// second time inside the body (in a trait impl it reports a type written where the trait writes
// the same type, `use_self`, only there). A body in a closure or an async block needs the type,
// for its `return` and `?`.
TokenStream fake_return_for(NodeRef signature, bool in_function) {
  NodeRef ret_type = signature.child(NodeKind::RetType);
  NodeRef type = ret_type ? ret_type.child(NodeCategory::Type) : NodeRef();
  const Token* name = signature.first_ident_after_fn();
  Span span = type ? type.span() : name ? name->span : Span::call_site();
  // The never type may not be written as a type argument on stable Rust: the fake return
  // leaves it to inference, which finds it from the function's or the body's type.
  bool never = type && is_never(type);
  if (never || in_function) {
    TokenStream inferred;
    inferred.ident(sym::kw_underscore, span);
    return fake_return(inferred, span, never);
  }
  if (type) {
    Syntax erased = erase_impl_trait(type);
    return fake_return(erased.tokens(), span);
  }
  TokenStream unit;
  unit.group(Delimiter::Parenthesis, TokenSlice(), Span::call_site());
  return fake_return(unit, span);
}

// The signature as written, except that a where clause without predicates is dropped.
void print_signature(NodeRef signature, TokenStream& out) {
  print_except(signature, out, [](NodeRef child) {
    return child.is(NodeKind::WhereClause) && child.children_of(NodeKind::WherePred).empty();
  });
}

// Functions that clippy judges from the shape of their body, which the expansion cannot keep: an
// empty body (a type parameter that only states a bound is not reported there), and `clone` and
// `partial_cmp` methods, whose bodies it compares with the canonical `*self` and
// `Some(self.cmp(other))` of a `Copy` or `Ord` type. Their braces are put at the call site, which
// the compiler marks as coming from an expansion, so that clippy leaves these items alone; the
// price is that it judges nothing else of them either.
bool judged_by_body_shape(MaybeItemFnView view) {
  if (view.body_tokens->empty() && !view.body_withheld && view.inner_attributes->empty())
    return true;
  NodeRef signature = view.signature;
  const Token* name = SignatureView{signature}.name();
  if (!name) return false;
  std::string text = ident_text(*name);
  if (text != "clone" && text != "partial_cmp") return false;
  NodeRef params = signature.child(NodeKind::ParamList);
  return params && params.child(NodeKind::Receiver).valid();
}

// Whether the declared return type is `impl` with a bound `Fn(..)`, `FnMut(..)` or `FnOnce(..)`.
bool returns_closure(NodeRef signature) {
  NodeRef ret_type = signature.child(NodeKind::RetType);
  NodeRef type = ret_type ? ret_type.child(NodeCategory::Type) : NodeRef();
  while (type.is(NodeKind::TypeParen) || type.is(NodeKind::TypeGroup))
    type = type.child(NodeCategory::Type);
  if (!type.is(NodeKind::TypeImpl)) return false;
  for (NodeRef bound : type.child(NodeKind::Bounds).children_of(NodeKind::TraitBound)) {
    std::string path = path_to_string(bound.child(NodeKind::Path));
    std::string_view last = std::string_view(path).substr(path.rfind(':') + 1);
    if (last == "Fn" || last == "FnMut" || last == "FnOnce") return true;
  }
  return false;
}

// `ret` on a function returning a closure cannot record the value, and the body's closure would
// lose the returned closure's expected signature, which the compiler then reports as missing
// annotations on its parameters. The function is instrumented without the event, and the error
// says why at the word `ret`.
TokenStream drop_ret_of_closure(NodeRef signature, InstrumentArgs& args) {
  static const Template kError{"::core::compile_error!($message);"};
  if (!args.ret_event || !returns_closure(signature)) return {};
  Span word = args.ret_event->word;
  args.ret_event.reset();
  return kError.expand(word, {{"message", make_string_literal(msg::ret_of_closure, word)}});
}

// `#[track_caller]` among the function's attributes: its word, or null.
const Token* track_caller(const std::vector<NodeRef>& attributes) {
  for (NodeRef attr : attributes) {
    NodeRef path = attr.child(NodeKind::Meta).child(NodeKind::Path);
    if (path && path_to_string(path) == "track_caller")
      return path.child(NodeKind::PathSegment).first_ident();
  }
  return nullptr;
}

// With `err` or `ret` a synchronous body runs in a closure, and stable Rust has no
// `#[track_caller]` for closures: the caller's location cannot reach the body, which the warning
// says at the attribute's word.
TokenStream track_caller_warning(MaybeItemFnView view, const InstrumentArgs& args, bool is_async) {
  if (is_async || !(args.err_event || args.ret_event)) return {};
  const Token* word = track_caller(*view.outer_attributes);
  return word ? compile_warning(word->span, msg::track_caller_in_closure) : TokenStream();
}

}  // namespace

TokenStream gen_function(MaybeItemFnView view, InstrumentArgs args, std::string_view fn_name,
                         const Syntax* receiver_type) {
  TokenStream warnings = args.warnings();
  NodeRef signature = view.signature;

  // The written statements stay in a block with the span of the written braces: the compiler
  // takes from a block's span the edition whose rules its tail expression follows (in 2024 its
  // temporaries are dropped before the block's locals), and a block at the call site would be
  // of the macro's edition. As the tail of another block, a block of written braces holding one
  // expression would be reported as unnecessary braces unless it carries an attribute; an
  // always-true `cfg` changes nothing, and unlike a lint attribute no `forbid` can refuse it.
  static const Template kWrapped{"{ $fake_return #[cfg(all())] $body }"};
  TokenStream written;
  // With all three spans of the written braces, a body without inner attributes is the very
  // group received, which the bridge hands back as rustc gave it: captures of `macro_rules!`
  // inside it (a `$s:stmt` holding a `let`) keep what rustc knows of them.
  written.group(Delimiter::Brace, *view.body_tokens, view.brace_span, view.brace_open,
                view.brace_close);
  if (view.body_withheld) written.records_vector().front().flags |= Token::kWithheld;
  bool is_async = SignatureView{signature}.asyncness() != nullptr;
  // A synchronous function that never returns has no value for the return event, which would
  // only make the call of the body a diverging sub-expression that clippy reports.
  if (!is_async && returns_never(signature)) args.ret_event.reset();
  warnings.append(drop_ret_of_closure(signature, args));
  warnings.append(track_caller_warning(view, args, is_async));
  bool in_function = !is_async && !args.err_event && !args.ret_event;
  TokenStream wrapped = kWrapped.expand(
      Span::call_site(),
      {{"fake_return", fake_return_for(signature, in_function)}, {"body", written}});
  TokenStream body = gen_block(wrapped, signature.child(NodeKind::ParamList), is_async,
                               std::move(args), fn_name, receiver_type);

  TokenStream out;
  for (NodeRef attr : *view.outer_attributes) attr.print(out);
  size_t item_start = out.records();
  view.visibility.print(out);
  print_signature(signature, out);
  bool from_expansion = judged_by_body_shape(view);
  // The item's span runs from its first token to its closing brace. Where either is the
  // expansion's, the compiler takes the expansion's: the braces alone do that for a function
  // written as it is, the first token as well for one that `macro_rules!` writes, whose tokens
  // are of that macro's expansion.
  Token& first = out.records_vector()[item_start];
  if (from_expansion && !first.is_group())
    first.span = first.open = first.close = Span::call_site();
  Span braces_span = from_expansion ? Span::call_site() : view.brace_span;
  size_t braces = out.open_group(Delimiter::Brace, braces_span);
  for (NodeRef attr : *view.inner_attributes) attr.print(out);
  out.append(warnings);
  out.append(body);
  out.close_group(braces);
  return out;
}

}  // namespace quillow
