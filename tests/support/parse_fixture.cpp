/*
 * Supports parser tests by turning text into tokens, rewriting marked groups, and walking or
 * comparing the resulting trees. One lex call fills both the tokens and the span table of a
 * Source, so spans are looked up in the map that belongs to them. The invariant check works on a
 * deep copy, whose spans it can overwrite while the original tree stays as the reference.
 */
#include "tests/support/parse_fixture.h"

#include <stdexcept>

#include "syntax/lexer.h"

namespace quillow::testing {

Source::Source(std::string_view text) {
  Result<TokenStream> r = lex(map, "test.rs", std::string(text));
  // Throwing ends a test whose own input is malformed before anything reaches the parser.
  if (!r) throw std::runtime_error("test input does not lex: " + r.error().text());
  tokens = std::move(r).value();
}

namespace {

void copy_marking(TokenSlice in, TokenStream& out) {
  for (auto it = in.begin(); it != in.end(); ++it) {
    const Token& t = *it;
    auto next = it;
    ++next;
    // The `$` is dropped and the bracket group's three spans move to the new group, so `$[a b]`
    // becomes `⟦a b⟧`. The content is copied by recursion, which also converts markers nested
    // inside it.
    if (t.is_punct('$') && next != in.end() && next->is_group(Delimiter::Bracket)) {
      size_t g = out.open_group(Delimiter::None, next->span, next->open, next->close);
      copy_marking(TokenSlice::content(next.ptr()), out);
      out.close_group(g);
      // Moves onto the bracket group, so that the loop's increment passes it and it is not copied
      // a second time.
      it = next;
      continue;
    }
    if (t.is_group()) {
      size_t g = out.open_group(t.delimiter(), t.span, t.open, t.close);
      copy_marking(TokenSlice::content(it.ptr()), out);
      out.close_group(g);
    } else {
      out.push(t);
    }
  }
}

}  // namespace

TokenStream none_groups(TokenSlice tokens) {
  TokenStream out;
  copy_marking(tokens, out);
  return out;
}

std::vector<NodeRef> functions_with_bodies(NodeRef root) {
  std::vector<NodeRef> out;
  std::vector<NodeRef> todo{root};
  while (!todo.empty()) {
    NodeRef n = todo.back();
    todo.pop_back();
    if (n.is(NodeKind::ItemFn) && n.child(NodeKind::Block)) out.push_back(n);
    std::vector<NodeRef> kids = n.child_nodes();
    // Children go on the stack in reverse, so the first child is popped first and functions come
    // out in tree order, an outer one before those nested in it.
    todo.insert(todo.end(), kids.rbegin(), kids.rend());
  }
  return out;
}

std::string shape(NodeRef n) {
  std::string out(kind_name(n.kind()));
  std::vector<NodeRef> kids = n.child_nodes();
  if (kids.empty()) return out;
  out += '(';
  for (size_t i = 0; i < kids.size(); ++i) {
    if (i) out += ' ';
    out += shape(kids[i]);
  }
  out += ')';
  return out;
}

std::string describe_error(const SourceMap& map, const Error& e) {
  return "error: " + e.text() + " @ " + std::string(map.text(e.span()));
}

std::string check_invariants(NodeRef root, TokenSlice input) {
  TokenStream printed = root.tokens();
  if (!same_tokens_and_spans(printed, input))
    return "printed tokens differ: " + to_string(printed) + " vs " + to_string(input);
  Syntax copy = Syntax::copy_of(root);
  if (!structurally_equal(copy.root(), root)) return "deep copy is not equal";
  if (!same_tokens_and_spans(copy.tokens(), input)) return "deep copy prints other tokens";
  // Spans are not part of equality: give every token of the copy a different span.
  for (Token& t : copy.tree().tokens) {
    t.span.id += 1000;
    t.open.id += 7;
    t.close.id += 3;
  }
  if (!structurally_equal(copy.root(), root)) return "equality depends on spans";
  // Empty input has no span to change, so both streams would rightly still compare equal.
  if (!input.empty() && same_tokens_and_spans(copy.tokens(), input))
    return "renumbered spans did not change the printed spans";
  return "";
}

}  // namespace quillow::testing
