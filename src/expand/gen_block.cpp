#include "src/expand/gen_block.h"

#include "src/attr/attr_messages.h"
#include "src/expand/instrument_body.h"
#include "src/expand/visitors.h"
#include "syntax/literal.h"
#include "syntax/quote.h"

namespace quillow {

namespace {

bool has_cfg_attr(NodeRef param) {
  for (NodeRef attr : param.children_of(NodeKind::Attr)) {
    std::string path = path_to_string(attr.child(NodeKind::Meta).child(NodeKind::Path));
    if (path == "cfg" || path == "cfg_attr") return true;
  }
  return false;
}

}  // namespace

std::vector<ParamField> param_fields(NodeRef params, const Syntax* receiver_type) {
  std::vector<ParamField> out;
  for (NodeRef p : params.child_nodes()) {
    bool conditional = has_cfg_attr(p);
    if (p.is(NodeKind::Receiver)) {
      // Whatever its type, a receiver is recorded as `self`, debug-formatted. The token is the
      // receiver's own `self`: the `&` before it may come from another hygiene context, as in
      // a `macro_rules!` body writing `&$s`.
      const Token* written = p.token(sym::kw_self);
      Token self = written ? *written : Token::ident(sym::kw_self, p.span());
      out.push_back(ParamField{self, self, RecordType::DebugFormatted, 0, conditional});
      continue;
    }
    if (!p.is(NodeKind::Param)) continue;
    NodeRef pattern = p.child(NodeCategory::Pat);
    NodeRef type = p.child(NodeCategory::Type);
    if (!pattern || !type) continue;
    ParamRecording recording = param_recording(pattern, type);
    for (const Binding& b : param_names(pattern, parse_from_ty(type))) {
      Token name = b.ident;
      if (receiver_type && ident_text(b.ident) == "_self")
        name = Token::ident(sym::kw_self, b.ident.span);
      RecordType rt = recording.too_deep ? RecordType::TypeName : b.record_type;
      out.push_back(ParamField{name, b.ident, rt, recording.derefs, conditional});
    }
  }
  return out;
}

namespace {

// A custom field claims a parameter's name when its dotted name begins and ends with that name:
// `x` and `x.y.x` claim `x`, `x.y` claims nothing.
bool claims(const Field& f, const Token& field_name) {
  const Token& first = f.name.front();
  const Token& last = f.name.back();
  return first.same_ident(last) && first.same_ident(field_name);
}

bool is_recorded(const ParamField& p, const InstrumentArgs& args) {
  if (p.conditional || args.skip_all || args.skips.contains(p.field_name)) return false;
  if (args.fields)
    for (const auto& item : args.fields->items)
      if (claims(item.first, p.field_name)) return false;
  return true;
}

void emit_param_field(const ParamField& p, TokenStream& out) {
  // The value's own tokens (`&`, `*`) have the binding's span: the runtime's functions state
  // their bounds on that argument, which the compiler then reports at the parameter.
  static const Template kDirect{"$name = $derefs $binding,"};
  static const Template kDebug{
      "$name = ::quillow::__private::debug_param($ref $ref $derefs $binding),"};
  static const Template kTypeName{"$name = ::quillow::__private::type_name_of($ref $binding),"};
  const Template& t = p.record_type == RecordType::Direct           ? kDirect
                      : p.record_type == RecordType::DebugFormatted ? kDebug
                                                                    : kTypeName;
  Span at = p.binding.span;
  TokenStream derefs;
  for (uint32_t i = 0; i < p.derefs; ++i) derefs.push(Token::punct('*', Spacing::Alone, at));
  TokenStream ref;
  ref.push(Token::punct('&', Spacing::Alone, at));
  t.expand_into(out, Span::call_site(),
                {{"name", p.field_name}, {"binding", p.binding}, {"derefs", derefs}, {"ref", ref}});
}

// The skip of a name that no parameter has, reported at that name.
std::optional<TokenStream> skip_error(const std::vector<ParamField>& params,
                                      const InstrumentArgs& args) {
  static const Template kError{"compile_error!($message)"};
  for (const Token& skipped : args.skips.names) {
    bool found = false;
    for (const ParamField& p : params) found = found || p.field_name.same_ident(skipped);
    if (!found) {
      Token message = make_string_literal(msg::skip_missing_parameter, skipped.span);
      return kError.expand(skipped.span, {{"message", message}});
    }
  }
  return std::nullopt;
}

// Custom field values may name parameters; with a receiver type, `self` becomes `_self` and the
// type `Self` the receiver's type.
void rewrite_field_values(Fields& fields, const std::vector<ParamField>& params,
                          const Syntax* receiver_type) {
  IdentAndTypesRenamer renamer;
  for (const ParamField& p : params)
    renamer.ident_replacements.emplace_back(p.field_name, p.binding);
  if (receiver_type)
    renamer.type_replacements.emplace_back("Self", Syntax::copy_of(receiver_type->root()));
  for (auto& item : fields.items)
    if (item.first.value) renamer.visit_expr(item.first.value->syntax());
}

TokenStream span_expr(InstrumentArgs& args, const std::vector<ParamField>& params,
                      std::string_view fn_name, const Syntax* receiver_type) {
  static const Template kSpan{
      "::quillow::span!(target: $target, $( parent: $parent, )? $level, $name, $fields)"};
  if (std::optional<TokenStream> error = skip_error(params, args)) return *std::move(error);

  TokenStream name;
  if (args.name)
    args.name->to_tokens(name);
  else
    name.push(make_string_literal(fn_name, Span::call_site()));

  TokenStream fields;
  for (const ParamField& p : params)
    if (is_recorded(p, args)) emit_param_field(p, fields);
  if (args.fields) {
    rewrite_field_values(*args.fields, params, receiver_type);
    args.fields->to_tokens(fields);
  }

  // The parent is borrowed: often it is a parameter that is recorded too or that the body goes on
  // using, which a conversion by value would move out of the function first. The borrow has the
  // span of the expression's first token, so that a value of a type that `parent` does not take
  // is reported at the expression.
  static const Template kParent{"::quillow::__private::parent_id($borrowed)"};
  TokenStream parent;
  if (args.parent) {
    TokenStream written;
    args.parent->to_tokens(written);
    Span at = written.empty() ? Span::call_site() : written.slice().data()->span;
    TokenStream borrowed;
    borrowed.push(Token::punct('&', Spacing::Alone, at));
    borrowed.group(Delimiter::Parenthesis, written, at);
    parent = kParent.expand(Span::call_site(), {{"borrowed", borrowed}});
  }
  TokenStream level;
  args.level().to_tokens(level);
  return kSpan.expand(Span::call_site(), {{"target", args.target()},
                                          {"parent", parent},
                                          {"level", level},
                                          {"name", name},
                                          {"fields", fields}});
}

// The causes go through `IntoIterator::into_iter` rather than straight into the `for` head:
// the compiler would report a `for` over an `Option` (a natural `follows_from = opt`) as a loop
// over a fallible value, and a `for` head refuses a struct literal, which a call's parentheses
// accept.
TokenStream follows_from_stmt(const InstrumentArgs& args, const Token& span) {
  static const Template kFollows{
      "for cause in ::core::iter::IntoIterator::into_iter($causes) { "
      "$span.follows_from(cause); }"};
  if (!args.follows_from) return TokenStream();
  TokenStream causes;
  args.follows_from->to_tokens(causes);
  return kFollows.expand(Span::call_site(), {{"causes", causes}, {"span", span}});
}

// `(&a, &b,)` for the bindings that surely exist (not those of a `#[cfg]` parameter), or nothing.
TokenStream whole_params(const std::vector<ParamField>& params) {
  TokenStream inner;
  for (const ParamField& p : params) {
    if (p.conditional) continue;
    inner.push(Token::punct('&', Spacing::Alone, Span::call_site()));
    inner.push(p.binding);
    inner.push(Token::punct(',', Spacing::Alone, Span::call_site()));
  }
  TokenStream out;
  if (!inner.empty()) out.group(Delimiter::Parenthesis, inner, Span::call_site());
  return out;
}

}  // namespace

TokenStream gen_block(TokenSlice body, NodeRef params, bool is_async, InstrumentArgs args,
                      std::string_view fn_name, const Syntax* receiver_type) {
  std::vector<ParamField> fields = param_fields(params, receiver_type);
  TokenStream param_tokens = params ? params.tokens() : TokenStream();
  GeneratedNames names = generated_names(param_tokens);
  BodyParts parts{
      .span_expr = span_expr(args, fields, fn_name, receiver_type),
      .follows_from_stmt = follows_from_stmt(args, names.span),
      .level = args.level(),
      .target = args.target(),
      .body = body,
      .body_span = body.empty() ? Span::call_site() : body.begin()->span,
      .is_async = is_async,
      .err_event = &args.err_event,
      .ret_event = &args.ret_event,
      .names = &names,
      .whole_params = whole_params(fields),
  };
  return instrument_body(parts);
}

}  // namespace quillow
