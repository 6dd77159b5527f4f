// The parameter field list of the span: what is recorded, under which name, at which span.
#include <gtest/gtest.h>

#include "src/expand/gen_block.h"
#include "src/lib/instrument.h"
#include "syntax/tree/parse.h"
#include "tests/support/fixture.h"

namespace quillow {
namespace {

using testing::at;
using testing::Fixture;

// The receiver's field is its own `self` token: for `&self` the `&` may come from another
// hygiene context (a `macro_rules!` body writing `&$s`), in which `self` means nothing.
TEST(ParamFields, TheReceiverIsRecordedAtItsSelfToken) {
  for (const char* receiver : {"&self", "&'a mut self", "mut self", "self: Box<Self>"}) {
    SymbolScope scope;
    Fixture fx;
    Result<Syntax> f = parse_fn_item(fx.lex("fn f(" + std::string(receiver) + ") {}"));
    ASSERT_TRUE(f) << f.error().text();
    std::vector<ParamField> fields = param_fields(
        f->root().child(NodeKind::Signature).child(NodeKind::ParamList), nullptr);
    ASSERT_EQ(fields.size(), 1u) << receiver;
    EXPECT_TRUE(fx.span_is(fields[0].field_name.span, at("self"))) << receiver;
    EXPECT_TRUE(fx.span_is(fields[0].binding.span, at("self"))) << receiver;
  }
}

// The compiler removes a parameter whose `cfg` is off only after the macro has run, so such a
// parameter is never recorded; `skip` and custom fields still see it.
TEST(ParamFields, ParametersUnderCfgAreNotRecorded) {
  struct Row {
    const char* args;
    const char* fields;  // the fields of the span, as text
  } rows[] = {
      {"", "c = c ,"},
      {"skip(a)", "c = c ,"},
      {"fields(a = a + 1)", "c = c , a = a + 1"},
  };
  for (const Row& r : rows) {
    SymbolScope scope;
    Fixture fx;
    std::string text = to_string(instrument(
        fx.lex(r.args),
        fx.lex("fn f(#[cfg(any())] a: u8, #[cfg_attr(all(), allow(unused))] b: u8, c: u8, "
               "#[cfg(test)] &self) {}")));
    std::string want = "\"f\" , " + std::string(r.fields) + ")";
    EXPECT_NE(text.find(want), std::string::npos) << r.args << "\n" << text;
    EXPECT_EQ(text.find("compile_error"), std::string::npos) << text;
  }
}

// A parameter without a pattern, as a trait's functions of the 2015 edition write them, binds
// nothing: it is recorded under no name, and `skip` finds no parameter of that name.
TEST(ParamFields, ParametersWithoutPatternAreNotRecorded) {
  struct Row {
    const char* args;
    const char* fields;  // the fields of the span, as text, or the error
  } rows[] = {
      {"", "\"f\" , self = :: quillow :: __private :: debug_param (& & self) , n = n ,)"},
      {"skip(n)", "\"f\" , self = :: quillow :: __private :: debug_param (& & self) ,)"},
      {"skip_all", "\"f\" ,)"},
      {"skip(u8)", "attempting to skip non-existent parameter"},
  };
  for (const Row& r : rows) {
    SymbolScope scope;
    Fixture fx;
    std::string text = to_string(
        instrument(fx.lex(r.args), fx.lex("fn f(&self, n: u8, u8, Vec<u8>) -> u8 { 1 }")));
    EXPECT_NE(text.find(r.fields), std::string::npos) << r.args << "\n" << text;
    EXPECT_EQ(text.find("u8 ="), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace quillow
