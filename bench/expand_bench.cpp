// A whole expansion of `#[instrument(...)]` against a baseline measured in the same run: what a
// macro that merely parses the function strictly and prints it back costs with the same parser.
// Each iteration opens its own symbol scope, as one macro expansion does, and starts from tokens
// (lexing is outside both, as the compiler hands tokens over).

#include <benchmark/benchmark.h>

#include "src/lib/instrument.h"
#include "syntax/lexer.h"
#include "syntax/tree/parse.h"

namespace quillow {
namespace {

constexpr const char* kArgs = R"(level = "debug", skip(password), fields(user.id = id), err)";
constexpr const char* kItem = R"(
/// Logs a user in.
pub fn login(id: u64, name: &str, password: &str, tries: Option<u8>) -> Result<u64, String> {
    let mut total = 0u64;
    for (i, c) in name.chars().enumerate() {
        if c.is_alphanumeric() {
            total = total.wrapping_mul(31).wrapping_add(c as u64 + i as u64);
        } else {
            return Err(format!("bad character {c:?} in {name}"));
        }
    }
    match tries {
        Some(n) if n > 3 => Err("too many tries".to_string()),
        _ => Ok(total ^ id ^ password.len() as u64),
    }
}
)";

struct Input {
  SourceMap map;
  TokenStream args, item;
  Input() {
    args = std::move(lex(map, "args", kArgs)).value();
    item = std::move(lex(map, "item", kItem)).value();
  }
};

void BM_ExpandInstrument(benchmark::State& state) {
  Input in;
  for (auto _ : state) {
    SymbolScope scope;
    TokenStream out = instrument(in.args, in.item);
    benchmark::DoNotOptimize(out.records());
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_BaselineParseAndPrint(benchmark::State& state) {
  Input in;
  for (auto _ : state) {
    SymbolScope scope;
    Result<Syntax> fn = parse_fn_item(in.item);
    TokenStream out = fn->tokens();
    benchmark::DoNotOptimize(out.records());
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_BaselineParseAndPrint);
BENCHMARK(BM_ExpandInstrument);

}  // namespace
}  // namespace quillow
