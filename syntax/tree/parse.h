#pragma once
// Entry points of the Rust parser. Each parses from a token slice and returns the syntax tree of
// what it read, or one error value composed by the rules of syntax/diagnostics.h.
//
// Whole-input parses (`parse_fn_item`, `parse_file`) reject tokens left over after what they
// read, with "unexpected token" at the first of them. Piece parses (`parse_expr`, `parse_type`,
// `parse_path`, ...) start at a position owned by another parser, e.g. a `ParseStream`'s
// `remaining()`, and return the first unread token with the tree, so the caller can
// `advance_to` it. `scope` is the span that errors at the end of the slice point at: the call
// site for a whole input, the closing delimiter's span inside a group.
//
// Every parse is bounded: it reads nesting as deep as rustc's parser does, continuing on fresh
// stacks past the first few hundred levels, so that no input overflows a stack; nesting deeper
// than the parser's limit is an error value; and time grows linearly with the input.

#include "syntax/error.h"
#include "syntax/parse_stream.h"
#include "syntax/token.h"
#include "syntax/tree/tree.h"

namespace quillow {

// The strict parse of a whole function item: outer attributes, visibility, signature and a
// brace-delimited body whose statements must all parse. The root is an `ItemFn`; the inner
// attributes at the start of the body stay in its `Block` (see `FnItemView::attrs`). The
// function may be a trait's, so a parameter may be a bare type, as the 2015 edition writes
// them there (a `Param` without a pattern); so may one of a `Piece::Signature`.
Result<Syntax> parse_fn_item(TokenSlice tokens);

// A whole file: inner attributes, then items. The root is a `SourceFile`.
Result<Syntax> parse_file(TokenSlice tokens, Span scope = Span::call_site());

// What a piece parse reads.
enum class Piece : uint8_t {
  Expr,        // an expression (no struct-literal restriction)
  Type,        // a type, `+` bounds allowed
  Path,        // an expression-style path (`a::b::<T>`), e.g. `Level::WARN`
  TypePath,    // a type-style path (`Vec<u8>`, `Fn(u8) -> u8`)
  Pattern,     // a pattern with alternatives
  Stmt,        // one statement
  Item,        // one item with its attributes and visibility
  OuterAttr,   // one `#[...]` attribute
  InnerAttr,   // one `#![...]` attribute
  Visibility,  // a visibility; an empty `Visibility` node when none is written
  Signature,   // a function signature, qualifiers to where clause
  Block,       // a brace-delimited block
};

struct PieceParse {
  Syntax syntax;
  const Token* rest;  // the first tree not read
};

Result<PieceParse> parse_piece(Piece piece, TokenSlice remaining, Span scope);

// The same piece parse at a parse stream's position, in its scope; the stream moves past what
// was read.
Result<Syntax> parse_piece(Piece piece, ParseStream& s);

inline Result<PieceParse> parse_expr(TokenSlice remaining, Span scope) {
  return parse_piece(Piece::Expr, remaining, scope);
}
inline Result<PieceParse> parse_type(TokenSlice remaining, Span scope) {
  return parse_piece(Piece::Type, remaining, scope);
}
inline Result<PieceParse> parse_path(TokenSlice remaining, Span scope) {
  return parse_piece(Piece::Path, remaining, scope);
}

}  // namespace quillow
