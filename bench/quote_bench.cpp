// Template expansion against two baselines measured in the same run: copying an already built
// stream of the same tokens (the least any expansion can cost), and lexing the template text
// afresh (what expanding would cost without compiled templates). Each iteration opens its own
// symbol scope, as one macro expansion does.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "syntax/lexer.h"
#include "syntax/quote.h"

namespace quillow {
namespace {

constexpr const char* kText =
    "let __quillow_attr_span; let __quillow_attr_guard; "
    "if ::quillow::level_enabled!(::quillow::Level::INFO) "
    "    || ::quillow::if_log_enabled!(::quillow::Level::INFO, { true } else { false }) { "
    "  __quillow_attr_span = ::quillow::span!(target: module_path!(), ::quillow::Level::INFO, "
    "      $name, $($fields = $values,)*); "
    "  __quillow_attr_guard = __quillow_attr_span.enter(); "
    "} "
    "#[warn(clippy::suspicious_else_formatting)] $body";

struct Inputs {
  TokenStream name, body;
  std::vector<TokenStream> fields, values;
  Inputs() {
    name.ident(intern("my_function"), Span{});
    body.ident(intern("body"), Span{});
    for (const char* f : {"a", "b", "c"}) {
      fields.emplace_back().ident(intern(f), Span{});
      values.emplace_back().ident(intern(f), Span{});
    }
  }
};

TokenStream expand(const Template& t, const Inputs& in) {
  return t.expand(
      Span{}, {{"name", in.name}, {"fields", in.fields}, {"values", in.values}, {"body", in.body}});
}

void BM_QuoteExpand(benchmark::State& state) {
  static const Template t{kText};
  size_t records = 0;
  for (auto _ : state) {
    SymbolScope scope;
    Inputs in;
    TokenStream out = expand(t, in);
    records = out.records();
    benchmark::DoNotOptimize(out.records_vector().data());
  }
  state.counters["records"] = static_cast<double>(records);
}
BENCHMARK(BM_QuoteExpand);

// The floor: the same inputs built, and a copy of the finished tokens.
void BM_CopyTokensBaseline(benchmark::State& state) {
  static const Template t{kText};
  Inputs keep;
  const TokenStream done = expand(t, keep);
  for (auto _ : state) {
    SymbolScope scope;
    Inputs in;
    TokenStream out = done;
    benchmark::DoNotOptimize(out.records_vector().data());
  }
}
BENCHMARK(BM_CopyTokensBaseline);

// Lexing the template text on every use instead of once.
void BM_RelexBaseline(benchmark::State& state) {
  std::string text = kText;
  for (auto _ : state) {
    SymbolScope scope;
    Inputs in;
    SourceMap map;
    auto r = lex(map, "template", text);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_RelexBaseline);

// The three side by side in one loop, reported as ratios: expansion time over copy time, and
// relexing time over expansion time.
void BM_QuoteRatios(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  static const Template t{kText};
  Inputs keep;
  const TokenStream done = expand(t, keep);
  std::string text = kText;
  Clock::duration expanding{}, copying{}, relexing{};
  constexpr int kRounds = 64;
  for (auto _ : state) {
    auto t0 = Clock::now();
    for (int i = 0; i < kRounds; ++i) {
      SymbolScope scope;
      Inputs in;
      TokenStream out = expand(t, in);
      benchmark::DoNotOptimize(out.records_vector().data());
    }
    auto t1 = Clock::now();
    for (int i = 0; i < kRounds; ++i) {
      SymbolScope scope;
      Inputs in;
      TokenStream out = done;
      benchmark::DoNotOptimize(out.records_vector().data());
    }
    auto t2 = Clock::now();
    for (int i = 0; i < kRounds; ++i) {
      SymbolScope scope;
      Inputs in;
      SourceMap map;
      auto r = lex(map, "template", text);
      benchmark::DoNotOptimize(r);
    }
    auto t3 = Clock::now();
    expanding += t1 - t0;
    copying += t2 - t1;
    relexing += t3 - t2;
  }
  state.counters["expand_over_copy"] =
      static_cast<double>(expanding.count()) / static_cast<double>(copying.count());
  state.counters["relex_over_expand"] =
      static_cast<double>(relexing.count()) / static_cast<double>(expanding.count());
}
BENCHMARK(BM_QuoteRatios);

}  // namespace
}  // namespace quillow
