#ifndef QUILLOW_BRIDGE_ABI_H
#define QUILLOW_BRIDGE_ABI_H
/*
 * The C interface between the proc-macro crate (Rust) and the C++ core.
 *
 * Tokens cross it flat: an array of fixed-size records in preorder, where a group record is
 * followed by the records of its content and says how many there are, plus one byte blob that
 * holds the texts of identifiers and literals. Spans cross as small integers: they index a span
 * table that exists only on the Rust side, and 0 is the call site. The core never sees a
 * compiler type, and the Rust side never makes a decision about the output.
 *
 * Plain C on purpose: both sides must agree on the layout without sharing a language.
 */

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Bumped whenever a record or a call changes shape; both sides check it. */
#define QUILLOW_ABI_VERSION 4u

/* QuillowRecord.kind */
#define QUILLOW_KIND_IDENT 0u
#define QUILLOW_KIND_PUNCT 1u
#define QUILLOW_KIND_LITERAL 2u
#define QUILLOW_KIND_GROUP 3u

/* QuillowRecord.flags */
#define QUILLOW_FLAG_JOINT 1u     /* punct: joined to the following punctuation */
#define QUILLOW_FLAG_RAW_IDENT 2u /* ident: written `r#name`; the text is `name` */
/*
 * Output only, with QUILLOW_INPUT_REUSE: the record is the very tree received with this span id,
 * unchanged, content included. Nothing else of it is filled in: a group's content does not
 * follow (value is 0) and there is no text. The Rust side hands back the tree it kept, which
 * spares rebuilding it token by token through the compiler. It also sends a function's body as
 * an empty group with the body's spans when the core cannot read the content differently (as
 * quillow_body_may_matter tells), and takes the one reuse of that group for the real body (or
 * expands again in full without one).
 */
#define QUILLOW_FLAG_REUSE 4u
/*
 * Input only, on that empty group of a withheld body: its content was not sent. The core tells
 * it from a body that is empty, and keeps the flag on the group it hands back for reuse.
 */
#define QUILLOW_FLAG_WITHHELD 8u

/* QuillowRecord.sub for a group: its delimiter. */
#define QUILLOW_DELIM_PARENTHESIS 0u
#define QUILLOW_DELIM_BRACE 1u
#define QUILLOW_DELIM_BRACKET 2u
#define QUILLOW_DELIM_NONE 3u

/*
 * QuillowRecord.sub for a literal: its lexical kind. The Rust side cannot see it and sends
 * QUILLOW_LIT_UNKNOWN; the core reads the kind from the text. On output it is informative only,
 * because the Rust side rebuilds every literal by parsing its text.
 */
#define QUILLOW_LIT_BYTE 0u
#define QUILLOW_LIT_CHAR 1u
#define QUILLOW_LIT_INTEGER 2u
#define QUILLOW_LIT_FLOAT 3u
#define QUILLOW_LIT_STR 4u
#define QUILLOW_LIT_STR_RAW 5u
#define QUILLOW_LIT_BYTE_STR 6u
#define QUILLOW_LIT_BYTE_STR_RAW 7u
#define QUILLOW_LIT_C_STR 8u
#define QUILLOW_LIT_C_STR_RAW 9u
#define QUILLOW_LIT_UNKNOWN 255u

/*
 * One token tree node.
 *   ident:   text = the name without `r#`; flags may hold QUILLOW_FLAG_RAW_IDENT.
 *   punct:   value = the character (ASCII); flags may hold QUILLOW_FLAG_JOINT.
 *   literal: text = the whole literal as written (`-1`, `b"a"`, `r#"x"#`, `1u8`).
 *   group:   sub = delimiter; value = number of records of its content, which follow it.
 * span is the whole token (the whole group); open and close are a group's delimiters and
 * equal span for other tokens. Unused fields are 0.
 */
typedef struct QuillowRecord {
  uint8_t kind;
  uint8_t flags;
  uint8_t sub;
  uint8_t reserved;
  uint32_t value;
  uint32_t text_offset;
  uint32_t text_len;
  uint32_t span;
  uint32_t open;
  uint32_t close;
} QuillowRecord;

/* A borrowed token stream. */
typedef struct QuillowTokens {
  const QuillowRecord* records;
  size_t record_count;
  const uint8_t* text;
  size_t text_len;
} QuillowTokens;

/* QuillowInput.options. REUSE: the caller kept every tree it sent, by span id (see FLAG_REUSE). */
#define QUILLOW_INPUT_REUSE 1u

/*
 * The two streams of one attribute call, and the size of the span table they index. Every tree
 * of both streams has a span id of its own when QUILLOW_INPUT_REUSE is set.
 */
typedef struct QuillowInput {
  uint32_t abi_version;
  uint32_t span_count;
  QuillowTokens args;
  QuillowTokens item;
  uint32_t options;
} QuillowInput;

/* The stream that replaces the item. Owned by the core until passed to quillow_free. */
typedef struct QuillowOutput {
  uint32_t abi_version;
  QuillowTokens tokens;
} QuillowOutput;

/*
 * Expands one `#[instrument(args)] item`. Never unwinds and never aborts: malformed input and
 * internal failures come back as a `::core::compile_error!` at the call site (span 0). Returns
 * NULL only when not even that could be allocated.
 */
QuillowOutput* quillow_expand(const QuillowInput* input);

/* Releases an output of quillow_expand. NULL is allowed. */
void quillow_free(QuillowOutput* output);

/*
 * 1 when the core may read the function body printed as TEXT (LEN bytes of UTF-8, braces
 * included) differently from an empty body, 0 when the body may cross as an empty group with its
 * own spans (see QUILLOW_FLAG_REUSE). IN_ASYNC_FN is 1 for a function declared `async`. Never
 * fails: anything it cannot read is a 1.
 */
uint32_t quillow_body_may_matter(const uint8_t* text, size_t len, uint32_t in_async_fn);

/*
 * The message for failures the Rust side detects itself (a NULL output, an output it cannot
 * rebuild), so that every fixed message text stays declared in one place. NUL-terminated,
 * static.
 */
const char* quillow_internal_failure_message(void);

#ifdef __cplusplus
}
#endif

#endif /* QUILLOW_BRIDGE_ABI_H */
