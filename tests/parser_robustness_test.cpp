// Arbitrary token trees never crash the parser: every parse gives an error value or a tree that
// keeps the invariants, and the visitors run safely over whatever was parsed.
#include <gtest/gtest.h>

#include <random>

#include "src/expand/item_fn.h"
#include "src/expand/visitors.h"
#include "syntax/tree/parse.h"
#include "tests/support/parse_fixture.h"

namespace quillow {
namespace {

// Each entry is equally likely, and all go out through ident(), including "_". Most are keywords,
// plain or contextual, so random sequences often start or interrupt a grammar rule.
const char* const kWords[] = {
    "a",      "b",      "self",  "Self",  "fn",    "let",         "if",      "else",   "match",
    "struct", "impl",   "pub",   "mut",   "ref",   "async",       "move",    "unsafe", "const",
    "static", "where",  "for",   "in",    "as",    "dyn",         "_",       "loop",   "while",
    "break",  "return", "crate", "super", "union", "macro_rules", "default", "raw",    "safe",
    "trait",  "enum",   "use",   "mod",   "type",  "extern",      "await",   "box",    "true",
    "yield",  "auto",   "gen",   "try",   "do",
};
// The apostrophe is the one entry that tree() does not pass to op(). Picks use std::size, so
// entries can be added to either table without other changes.
const char* const kOps[] = {
    "::", "->", "=>", "..", "..=", "...", "&&", "||", "==", "<=", ">=", "<<", ">>",
    "+=", "!=", "'",  "#",  "!",   "?",   ".",  ",",  ";",  ":",  "=",  "<",  ">",
    "&",  "|",  "*",  "-",  "+",   "@",   "~",  "$",  "/",  "%",  "^"};

// Writes random token trees straight into a caller's stream; trees() and tree() call each other to
// fill nested groups. All choices come from the seeded engine, so with the same standard library a
// seed gives the same input again.
class Generator {
 public:
  explicit Generator(uint32_t seed) : rng_(seed) {}

  // Appends 0 to 23 trees at depth 0 and 0 to 7 below it, so a stream or group can also come out
  // empty.
  void trees(TokenStream& out, int depth) {
    int n = pick(depth == 0 ? 24 : 8);
    for (int i = 0; i < n; ++i) tree(out, depth);
  }

 private:
  // Gives 0 to n - 1, so n must be at least 1.
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  Span span() { return Span{static_cast<uint32_t>(++spans_)}; }

  void tree(TokenStream& out, int depth) {
    // Below depth 4 the range is 0 to 5, and 4 and 5 open a group, a third of the picks. At depth
    // 4 the range stops at 3, which rules out groups and ends the recursion.
    switch (pick(depth < 4 ? 6 : 4)) {
      case 0:
      case 1:
        out.ident(std::string_view(kWords[pick(std::size(kWords))]), span());
        break;
      case 2: {
        const char* op = kOps[pick(std::size(kOps))];
        // A lone apostrophe is no operator, so it is written joined to an identifier, as the
        // lifetime 'a.
        if (op[0] == '\'') {
          out.punct('\'', Spacing::Joint, span()).ident("a", span());
        } else {
          out.op(op, span());
        }
        break;
      }
      case 3: {
        static constexpr LitKind kinds[] = {LitKind::Integer, LitKind::Str, LitKind::Float,
                                            LitKind::Char};
        static constexpr const char* texts[] = {"1", "\"s\"", "1.5", "'c'"};
        // One index serves both arrays, so kind and text agree: 2 gives a Float with the text 1.5.
        // The arrays must keep the same order and length.
        int k = pick(4);
        out.literal(kinds[k], intern(texts[k]), span());
        break;
      }
      default: {
        static constexpr Delimiter ds[] = {Delimiter::Parenthesis, Delimiter::Brace,
                                           Delimiter::Bracket, Delimiter::None};
        Span s = span();
        size_t g = out.open_group(ds[pick(4)], s, span(), span());
        trees(out, depth + 1);
        out.close_group(g);
      }
    }
  }

  std::mt19937 rng_;
  // Incremented before use, so generated spans start at 1 and differ from the 0 that random_input
  // gives its fixed tokens.
  uint32_t spans_ = 0;
};

// Puts random trees where they reach the interesting grammar: inside a body, a parameter list,
// a return type, an initializer, match arms or an impl block.
TokenStream random_input(Generator& gen, uint32_t shape) {
  TokenStream t;
  Span s{0};
  // Appends a whole group, either empty or filled from depth 1.
  auto group = [&](Delimiter d, bool random) {
    size_t g = t.open_group(d, s);
    if (random) gen.trees(t, 1);
    t.close_group(g);
  };
  switch (shape % 7) {
    case 0:
      gen.trees(t, 0);
      break;
    case 1:
      t.ident("fn", s).ident("f", s);
      group(Delimiter::Parenthesis, false);
      group(Delimiter::Brace, true);
      break;
    case 2:
      t.ident("fn", s).ident("f", s);
      group(Delimiter::Parenthesis, true);
      group(Delimiter::Brace, false);
      break;
    case 3:
      t.ident("fn", s).ident("f", s);
      group(Delimiter::Parenthesis, false);
      t.op("->", s);
      // These trees stand bare between the arrow and the body, so a generated brace group can come
      // where the body is expected.
      gen.trees(t, 1);
      group(Delimiter::Brace, false);
      break;
    case 4: {
      t.ident("fn", s).ident("f", s);
      group(Delimiter::Parenthesis, false);
      // Opened by hand, since group() cannot put fixed tokens around the random ones.
      size_t b = t.open_group(Delimiter::Brace, s);
      t.ident("let", s).ident("x", s).punct('=', Spacing::Alone, s);
      gen.trees(t, 1);
      t.punct(';', Spacing::Alone, s);
      t.close_group(b);
      break;
    }
    case 5: {
      t.ident("fn", s).ident("f", s);
      group(Delimiter::Parenthesis, false);
      size_t b = t.open_group(Delimiter::Brace, s);
      t.ident("match", s).ident("x", s);
      group(Delimiter::Brace, true);
      t.close_group(b);
      break;
    }
    default:
      t.ident("impl", s).ident("X", s);
      group(Delimiter::Brace, true);
      break;
  }
  return t;
}

// An error value is an accepted outcome; only a crash or a tree that breaks an invariant fails.
// The seed also selects the shape, so the number printed on failure is enough to rebuild the
// input.
TEST(ParserRobustness, RandomTokenTreesGiveTreesOrErrors) {
  size_t parsed = 0;
  for (uint32_t seed = 0; seed < 4000; ++seed) {
    SymbolScope scope;
    Generator gen(seed);
    const TokenStream input = random_input(gen, seed);
    // The unary plus turns each lambda into a plain function pointer, giving the list a single
    // element type.
    for (auto parse : {+[](TokenSlice s) { return parse_file(s); },
                       +[](TokenSlice s) { return parse_fn_item(s); }}) {
      Result<Syntax> r = parse(input);
      if (!r) continue;
      ++parsed;
      ASSERT_EQ(testing::check_invariants(r->root(), input), "") << seed;
    }
    for (Piece p : {Piece::Expr, Piece::Type, Piece::Path, Piece::Pattern, Piece::Stmt, Piece::Item,
                    Piece::Visibility, Piece::Signature}) {
      Result<PieceParse> r = parse_piece(p, input, Span::call_site());
      if (!r) continue;
      ++parsed;
      // A piece may end before the input does, so its tree is compared with only the tokens up to
      // rest.
      TokenSlice read(input.slice().data(), r->rest);
      ASSERT_EQ(testing::check_invariants(r->syntax.root(), read), "") << seed;
      IdentAndTypesRenamer renamer;
      // "self" is among the generated words, so the renamer finds real matches. It runs after the
      // invariant check, which therefore sees the tree as parsed.
      renamer.ident_replacements.emplace_back(Token::ident(sym::kw_self, Span{}),
                                              Token::ident(intern("_self"), Span{}));
      renamer.visit_root(r->syntax);
      if (is_type(r->syntax.root().kind())) erase_impl_trait(r->syntax.root());
    }
    // The result is not inspected or counted in parsed; the call only has to return.
    Result<MaybeItemFn> lenient = parse_maybe_item_fn(input);
    (void)lenient;
  }
  // The generator is not so random that nothing ever parses.
  EXPECT_GT(parsed, 1000u);
}

}  // namespace
}  // namespace quillow
