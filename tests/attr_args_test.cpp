// The argument language of `#[instrument(...)]`: argument text in, either a summary of the whole
// record or the error (message and the source text it points at) out.
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "src/attr/instrument_args.h"
#include "tests/support/fixture.h"

namespace quillow {
namespace {

using testing::at;
using testing::call_site;
using testing::Fixture;
using testing::Place;

// Tells a named level from one written as a path: `level = "warn"` reads `Warn`, while `level =
// Level::WARN` reads `Path(Level :: WARN)`, with the spaces `to_string` puts between tokens.
std::string level_text(const Level& l) {
  switch (l.kind()) {
    case Level::Kind::Trace:
      return "Trace";
    case Level::Kind::Debug:
      return "Debug";
    case Level::Kind::Info:
      return "Info";
    case Level::Kind::Warn:
      return "Warn";
    case Level::Kind::Error:
      return "Error";
    case Level::Kind::Path:
      return "Path(" + to_string(l.path_tokens()) + ")";
  }
  // The switch has no `default`, so a kind it does not list falls through to `?`, which no
  // expected level matches.
  return "?";
}

// An absent event is `-`, which differs from one present without arguments, `Default`. The level
// follows an `@` only when it was written: `err(Debug, level = "warn")` gives `Debug@Warn`,
// `err(Debug)` just `Debug`.
std::string event_text(const std::optional<EventArgs>& e) {
  if (!e) return "-";
  // Indexed by the numeric value of `mode`, so the names must stay in the order of the
  // enumerators. A new enumerator needs an entry here too, or the index runs past the end.
  static constexpr const char* kMode[] = {"Default", "Display", "Debug"};
  std::string s = kMode[static_cast<int>(e->mode)];
  if (e->explicit_level) s += "@" + level_text(*e->explicit_level);
  return s;
}

// Serves every optional member that has `to_tokens`. An absent value gives `-`, but a present
// value that writes no tokens gives an empty string, and the fields entry of the summary relies on
// that difference.
template <class T>
std::string tokens_or_dash(const std::optional<T>& v) {
  if (!v) return "-";
  TokenStream ts;
  v->to_tokens(ts);
  return to_string(ts);
}

// Every member of the record, in declared order.
std::string summary(const InstrumentArgs& a) {
  // Reads `explicit_level` and not `level()`, because `level()` answers Info for a record without
  // a level, and a written `level = "info"` could then not be told from none. The target below is
  // read through `explicit_target` for the same reason.
  std::string s = "level=" + (a.explicit_level ? level_text(*a.explicit_level) : "-");
  s += " name=" + tokens_or_dash(a.name);
  s += " target=" + tokens_or_dash(a.explicit_target);
  s += " parent=" + tokens_or_dash(a.parent);
  s += " follows_from=" + tokens_or_dash(a.follows_from);
  s += " skips={";
  // Names appear in stored order, joined by a comma without a space, so `skip(self, a)` reads
  // `{self,a}`.
  for (size_t i = 0; i < a.skips.names.size(); ++i)
    s += (i ? "," : "") + ident_text(a.skips.names[i]);
  s += "}";
  // Unlike the other members, `skip_all` has no placeholder when it is unset. An expected summary
  // that has it must add it after the closing brace of the skips.
  s += a.skip_all ? " skip_all" : "";
  // The brackets keep an empty list apart from no list: `fields()` gives `[]` and a missing
  // argument gives `-`.
  s += " fields=" + (a.fields ? "[" + tokens_or_dash(a.fields) + "]" : std::string("-"));
  s += " err=" + event_text(a.err_event) + " ret=" + event_text(a.ret_event);
  // Only the number of warnings is shown here; their message and position are checked in
  // `UnrecognizedInputNamesEveryAlternative`.
  s += " warnings=" + std::to_string(a.pending_warnings.size());
  return s;
}

// The summary of empty argument text, checked by the first row of the table. Its spelling and
// member order must follow `summary()`, since `with` searches this string for the part to replace.
const std::string kDefault =
    "level=- name=- target=- parent=- follows_from=- skips={} fields=- err=- ret=- warnings=0";

// The summary is an owned string because `with` builds it at run time, while `args` points at a
// literal.
struct Accepted {
  const char* args;
  std::string summary;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// `Accepted`. Without it a parameter would be printed as the raw bytes of the struct.
void PrintTo(const Accepted& c, std::ostream* os) {
  *os << c.args;
}

class AcceptedArgs : public ::testing::TestWithParam<Accepted> {};

// The scope is declared first and so destroyed last, after the fixture, the tokens and the parsed
// record.
TEST_P(AcceptedArgs, ParseToTheRecord) {
  SymbolScope scope;
  Fixture fx;
  TokenStream tokens = fx.lex(GetParam().args);
  Result<InstrumentArgs> parsed = parse_instrument_args(tokens);
  // Has to be an ASSERT, since the next line dereferences the result. The streamed error is
  // evaluated only when the assertion fails, so `error()` is not called on a successful parse.
  ASSERT_TRUE(parsed.ok()) << parsed.error().text() << " at " << fx.text(parsed.error().span());
  EXPECT_EQ(summary(*parsed), GetParam().summary) << GetParam().args;
}

// Replaces one stretch of the default summary and leaves the rest, so a row also asserts that no
// other member changed. `from` must occur in `kDefault`, or `replace` throws `std::out_of_range`.
// Members that change together need one stretch covering everything between them, which is why the
// row with both a level and `skip_all` spells out the text from `level` to `skips`.
std::string with(std::string_view from, std::string_view to) {
  std::string s = kDefault;
  s.replace(s.find(from), from.size(), to);
  return s;
}

// Some results follow from parsing going on after a stray token. `foo = 1` gives three warnings,
// one each for `foo`, `=` and `1`, but `nme = "x"` gives two, because the string left over is then
// taken as the span name. `foo(a, b)` gives two, the parenthesized group being one tree.
// `err[Debug]` is a plain `err` followed by one unrecognized group. Commas may be missing or
// repeated between arguments. In fields, a `?` before the name moves behind the `=`, and a sigil
// on the value wins over one on the name.
INSTANTIATE_TEST_SUITE_P(
    Table, AcceptedArgs,
    ::testing::Values(
        Accepted{"", kDefault}, Accepted{",, ,", kDefault},
        Accepted{R"("my span")", with("name=-", R"(name="my span")")},
        Accepted{R"(name = "my span")", with("name=-", R"(name="my span")")},
        Accepted{"name = my_name", with("name=-", "name=my_name")},
        Accepted{R"(name = r#"raw"#)", with("name=-", R"(name=r#"raw"#)")},
        Accepted{R"(target = "t", parent = None, follows_from = causes)",
                 with("target=- parent=- follows_from=-",
                      R"(target="t" parent=None follows_from=causes)")},
        Accepted{"target = my_target", with("target=-", "target=my_target")},
        // Levels: strings in any ASCII case, integers 1 to 5 in every form, paths.
        Accepted{R"(level = "INFO")", with("level=-", "level=Info")},
        Accepted{R"(level = "tRaCe")", with("level=-", "level=Trace")},
        Accepted{R"(level = "warn")", with("level=-", "level=Warn")},
        Accepted{"level = 3", with("level=-", "level=Info")},
        Accepted{"level = 0x5", with("level=-", "level=Error")},
        Accepted{"level = 0b10", with("level=-", "level=Debug")},
        Accepted{"level = 3u8", with("level=-", "level=Info")},
        Accepted{"level = 1_", with("level=-", "level=Trace")},
        Accepted{"level = Level::WARN", with("level=-", "level=Path(Level :: WARN)")},
        Accepted{"level = quillow::Level::WARN",
                 with("level=-", "level=Path(quillow :: Level :: WARN)")},
        Accepted{"level = info", with("level=-", "level=Path(info)")},
        Accepted{"level = a::b<c>", with("level=-", "level=Path(a :: b < c >)")},
        // Skips.
        Accepted{"skip(self, a)", with("skips={}", "skips={self,a}")},
        Accepted{"skip(a, b,)", with("skips={}", "skips={a,b}")},
        Accepted{"skip(), skip(a)", with("skips={}", "skips={a}")},
        Accepted{"skip(), skip_all", with("skips={}", "skips={} skip_all")},
        Accepted{"skip_all level = \"debug\"", with("level=- name=- target=- parent=- "
                                                    "follows_from=- skips={}",
                                                    "level=Debug name=- target=- parent=- "
                                                    "follows_from=- skips={} skip_all")},
        Accepted{",, level = \"debug\" ,,", with("level=-", "level=Debug")},
        // Fields.
        Accepted{"fields()", with("fields=-", "fields=[]")},
        Accepted{"fields(a)", with("fields=-", "fields=[a = :: quillow :: field :: Empty]")},
        Accepted{"fields(%a, ?b)", with("fields=-", "fields=[% a , ? b]")},
        Accepted{"fields(a = 1, b = %x, c = ?y)",
                 with("fields=-", "fields=[a = 1 , b = % x , c = ? y]")},
        Accepted{"fields(?a = x)", with("fields=-", "fields=[a = ? x]")},
        Accepted{"fields(%a = ?x)", with("fields=-", "fields=[a = ? x]")},
        Accepted{"fields(request.id = id, self.count = 0)",
                 with("fields=-", "fields=[request . id = id , self . count = 0]")},
        Accepted{"fields(type = 1)", with("fields=-", "fields=[type = 1]")},
        Accepted{"fields(a = 1,)", with("fields=-", "fields=[a = 1 ,]")},
        // Events.
        Accepted{"err", with("err=-", "err=Default")},
        Accepted{"err()", with("err=-", "err=Default")},
        Accepted{"err, err(Debug)", with("err=-", "err=Debug")},
        Accepted{R"(err(Debug, level = "warn"))", with("err=-", "err=Debug@Warn")},
        Accepted{R"(ret(level = "warn", Display))", with("ret=-", "ret=Display@Warn")},
        Accepted{R"(err(level = "warn",))", with("err=-", "err=Default@Warn")},
        Accepted{"err(, Debug)", with("err=-", "err=Debug")},
        Accepted{"ret(Display, level = 2)", with("ret=-", "ret=Display@Debug")},
        Accepted{"err[Debug]", with("err=- ret=- warnings=0", "err=Default ret=- warnings=1")},
        // Unrecognized input is remembered, one token tree at a time, and parsing goes on.
        Accepted{"foo", with("warnings=0", "warnings=1")},
        Accepted{"foo(a, b)", with("warnings=0", "warnings=2")},
        Accepted{"foo = 1", with("warnings=0", "warnings=3")},
        Accepted{R"(nme = "x")", with("name=- target=- parent=- follows_from=- skips={} fields=- "
                                      "err=- ret=- warnings=0",
                                      R"(name="x" target=- parent=- follows_from=- skips={} )"
                                      "fields=- err=- ret=- warnings=2")},
        Accepted{R"(Level = "debug")", with("name=- target=- parent=- follows_from=- skips={} "
                                            "fields=- err=- ret=- warnings=0",
                                            R"(name="debug" target=- parent=- follows_from=- )"
                                            "skips={} fields=- err=- ret=- warnings=2")}));

struct Refused {
  const char* args;
  const char* message;
  // Where the error must point: at a piece of the argument text, or at the call site when the
  // top-level input ran out. The number given to `at` counts occurrences from zero and defaults to
  // the first.
  Place place;
};

// Prints a failing row as its argument text, as for the accepted rows.
void PrintTo(const Refused& c, std::ostream* os) {
  *os << c.args;
}

class RefusedArgs : public ::testing::TestWithParam<Refused> {};

// The place is resolved by the same fixture that lexed the text, so lexing and checking must share
// `fx`.
TEST_P(RefusedArgs, FailWithTheMessageAtTheToken) {
  SymbolScope scope;
  Fixture fx;
  TokenStream tokens = fx.lex(GetParam().args);
  EXPECT_TRUE(fx.error_is(parse_instrument_args(tokens), GetParam().message, GetParam().place))
      << GetParam().args;
}

// Used when a token follows the bad level. The error points at that following token and not at the
// value: `level = 0, skip_all` fails at the comma.
constexpr const char* kUnknownLevel =
    "unknown verbosity level, expected one of \"trace\", \"debug\", \"info\", \"warn\", or "
    "\"error\", or a number 1-5";
// Used when nothing follows the bad level, either at the end of the whole text or at the end of a
// parenthesized list.
constexpr const char* kUnknownLevelAtEnd =
    "unexpected end of input, unknown verbosity level, expected one of \"trace\", \"debug\", "
    "\"info\", \"warn\", or \"error\", or a number 1-5";

// Occurrences are counted in the text, not among whole tokens: in `skip_all, skip(a)` the second
// argument is `at("skip", 1)`, because `skip_all` holds the first match. Input that ends inside
// parentheses is reported at the `)`, at top level at the call site. A repeated skip name is
// reported only after the list has parsed, so `skip(a, a, 1)` fails at `1`. An integer too large
// to represent gets the same message as one outside 1 to 5, whereas `3.0` is refused at the
// literal itself because it is no integer.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusedArgs,
    ::testing::Values(
        // Repetition.
        Refused{R"(name = "a", "b")", "expected only a single `name` argument", at(R"("b")")},
        Refused{R"("a", name = "b")", "expected only a single `name` argument", at("name")},
        Refused{"target = a, target = b", "expected only a single `target` argument",
                at("target", 1)},
        Refused{"parent = a, parent = b", "expected only a single `parent` argument",
                at("parent", 1)},
        Refused{"follows_from = a, follows_from = b",
                "expected only a single `follows_from` argument", at("follows_from", 1)},
        Refused{"level = 1, level = 2", "expected only a single `level` argument", at("level", 1)},
        Refused{"skip(a), skip(b)", "expected only a single `skip` argument", at("skip", 1)},
        Refused{"skip(a), skip_all", "expected either `skip` or `skip_all` argument",
                at("skip_all")},
        Refused{"skip_all, skip(a)", "expected either `skip` or `skip_all` argument",
                at("skip", 1)},
        Refused{"skip_all, skip()", "expected either `skip` or `skip_all` argument", at("skip", 1)},
        Refused{"skip_all, skip_all", "expected only a single `skip_all` argument",
                at("skip_all", 1)},
        Refused{"fields(), fields()", "expected only a single `fields` argument", at("fields", 1)},
        // Missing pieces.
        Refused{"name", "expected `=`", call_site()}, Refused{"level", "expected `=`", call_site()},
        Refused{"target 1", "expected `=`", at("1")},
        Refused{"name = fn", "expected identifier, found keyword `fn`", at("fn")},
        Refused{"name = 1", "expected identifier", at("1")},
        Refused{"name =", "unexpected end of input, expected identifier", call_site()},
        Refused{"skip", "unexpected end of input, expected parentheses", call_site()},
        Refused{"skip[a]", "expected parentheses", at("[")},
        Refused{"fields", "unexpected end of input, expected parentheses", call_site()},
        // Levels.
        Refused{R"(level = "information")", kUnknownLevelAtEnd, call_site()},
        Refused{R"(level = "verbose", skip_all)", kUnknownLevel, at(",")},
        Refused{R"(level = " info", skip_all)", kUnknownLevel, at(",")},
        Refused{"level = 0, skip_all", kUnknownLevel, at(",")},
        Refused{"level = 6, skip_all", kUnknownLevel, at(",")},
        Refused{"level = -1, skip_all", kUnknownLevel, at(",")},
        Refused{"level = 99999999999999999999999, skip_all", kUnknownLevel, at(",")},
        Refused{"level = 3.0", "expected one of: string literal, integer literal, identifier",
                at("3.0")},
        Refused{"level = true", "expected one of: string literal, integer literal, identifier",
                at("true")},
        Refused{"level = ::quillow::Level::WARN",
                "expected one of: string literal, integer literal, identifier", at(":")},
        Refused{"level =",
                "unexpected end of input, expected one of: string literal, integer literal, "
                "identifier",
                call_site()},
        Refused{R"(foo, level = "nope")", kUnknownLevelAtEnd, call_site()},
        // Skip lists.
        Refused{"skip(a, a)", "tried to skip the same field twice", at("a", 1)},
        Refused{"skip(a, a, 1)", "expected ident", at("1")},
        Refused{"skip(a b)", "expected `,`", at("b")},
        Refused{"skip(a,,)", "expected ident", at(",", 1)},
        // Fields.
        Refused{"fields(a b)", "expected `,`", at("b")},
        Refused{"fields(a.)", "unexpected end of input, expected ident", at(")")},
        Refused{"fields(.a)", "expected ident", at(".")},
        Refused{"fields(%%a)", "expected ident", at("%", 1)},
        Refused{R"(fields("a" = 1))", "expected ident", at(R"("a")")},
        Refused{"fields(= 1)", "expected ident", at("=")},
        // Event arguments.
        Refused{"err(Debug, Display)", "expected only a single format argument", at("Display")},
        Refused{R"(err(level = "warn", level = "info"))", "expected only a single `level` argument",
                at("level", 1)},
        Refused{"err(debug)", "unknown event formatting mode, expected either `Debug` or `Display`",
                at("debug")},
        Refused{"err(Debug,)", "unexpected end of input, expected only a single format argument",
                at(")")},
        Refused{"err(42)", "expected `,` or `)`", at("42")},
        Refused{"err(self)", "expected `,` or `)`", at("self")},
        Refused{R"(ret(level = "nope"))", kUnknownLevelAtEnd, at(")")},
        Refused{R"(err(Debug, level = "warn", Display))", "unexpected token, expected `)`",
                at(",", 1)}));

// Complements the table, which only counts warnings, by checking what each one says and where it
// points.
TEST(InstrumentArgs, UnrecognizedInputNamesEveryAlternative) {
  SymbolScope scope;
  Fixture fx;
  TokenStream tokens = fx.lex("foo(a, b)");
  Result<InstrumentArgs> parsed = parse_instrument_args(tokens);
  ASSERT_TRUE(parsed.ok());
  // Stops the test on a wrong count, since both elements are indexed below.
  ASSERT_EQ(parsed->pending_warnings.size(), 2u);
  const char* kMessage =
      "expected one of: `name`, string literal, `target`, `parent`, `follows_from`, `level`, "
      "`skip`, `skip_all`, `fields`, `err`, `ret`, `,`";
  EXPECT_TRUE(fx.error_is(parsed->pending_warnings[0], kMessage, at("foo")));
  // The group is one unrecognized tree, located by its opening parenthesis; `a` and `b` inside it
  // get no warnings of their own.
  EXPECT_TRUE(fx.error_is(parsed->pending_warnings[1], kMessage, at("(")));
}

// Uses a record that never went through the parser, so the values come from the accessors' own
// fallbacks, which the summary shows only as `-`.
TEST(InstrumentArgs, DefaultsForLevelAndTarget) {
  SymbolScope scope;
  InstrumentArgs args;
  EXPECT_EQ(args.level().kind(), Level::Kind::Info);
  TokenStream target = args.target();
  EXPECT_EQ(to_string(target), ":: core :: module_path ! ()");
  // A default target has no source text to point at, so its tokens must carry the call-site span.
  for (const Token& t : target) EXPECT_EQ(t.span, Span::call_site());
}

}  // namespace
}  // namespace quillow
