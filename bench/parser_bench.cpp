// Parsing speed over the Rust standard library's sources (Debian's rust-src), against lexing the
// same files in the same run, and the peak heap memory a parse needs per MB of source.
//
// BM_CorpusLex is the baseline: it lexes every file. BM_CorpusParse parses the already lexed
// token streams of the same files into syntax trees. BM_CorpusParseVsLex does both per file and
// reports the ratio of parse time to lex time (`parse_per_lex`) and the peak heap bytes a file's
// parse allocates, per MB of that file's source (`peak_bytes_per_source_mb`, the largest over all
// files, and `mean_bytes_per_source_mb` over the corpus).

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "syntax/lexer.h"
#include "syntax/tree/parse.h"
#include "tests/support/rust_src.h"

namespace {

// Heap accounting for the memory counters: every allocation of the process goes through here.
std::atomic<size_t> g_live{0};
std::atomic<size_t> g_peak{0};

void note_alloc(void* p) {
  if (!p) return;
  size_t now = g_live.fetch_add(malloc_usable_size(p)) + malloc_usable_size(p);
  size_t peak = g_peak.load();
  while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
  }
}

}  // namespace

// The replacements pair malloc with free on purpose.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(size_t n) {
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  note_alloc(p);
  return p;
}
void operator delete(void* p) noexcept {
  if (p) g_live.fetch_sub(malloc_usable_size(p));
  std::free(p);
}
void operator delete(void* p, size_t) noexcept {
  operator delete(p);
}

namespace quillow {
namespace {

struct Corpus {
  std::vector<std::string> names;
  std::vector<std::string> texts;
  std::vector<TokenStream> tokens;
  size_t bytes = 0;
  size_t records = 0;
};

// Files of the standard library's sources that lex and parse, with their tokens. The symbol scope
// stays open for the whole run so that the tokens' symbols stay valid.
const Corpus& corpus() {
  static SymbolScope* scope = new SymbolScope();
  (void)scope;
  static Corpus c = [] {
    Corpus c;
    for (const auto& f : testing::rust_files(testing::library_dir())) {
      std::ifstream in(f, std::ios::binary);
      std::stringstream buf;
      buf << in.rdbuf();
      SourceMap map;
      Result<TokenStream> t = lex(map, f.string(), buf.str());
      if (!t || !parse_file(*t)) continue;
      c.bytes += buf.str().size();
      c.records += t->records();
      c.names.push_back(f.string());
      c.texts.push_back(buf.str());
      c.tokens.push_back(std::move(t).value());
    }
    return c;
  }();
  return c;
}

void set_throughput(benchmark::State& state, const Corpus& c) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.bytes));
  state.counters["tokens_per_s"] = benchmark::Counter(
      static_cast<double>(state.iterations() * c.records), benchmark::Counter::kIsRate);
  state.counters["files"] = static_cast<double>(c.texts.size());
}

void BM_CorpusLex(benchmark::State& state) {
  const Corpus& c = corpus();
  if (c.texts.empty()) {
    state.SkipWithError("rust-src is not installed");
    return;
  }
  for (auto _ : state) {
    for (size_t i = 0; i < c.texts.size(); ++i) {
      SourceMap map;
      Result<TokenStream> t = lex(map, c.names[i], c.texts[i]);
      benchmark::DoNotOptimize(t);
    }
  }
  set_throughput(state, c);
}
BENCHMARK(BM_CorpusLex)->Unit(benchmark::kMillisecond);

void BM_CorpusParse(benchmark::State& state) {
  const Corpus& c = corpus();
  if (c.texts.empty()) {
    state.SkipWithError("rust-src is not installed");
    return;
  }
  for (auto _ : state) {
    for (const TokenStream& t : c.tokens) {
      Result<Syntax> tree = parse_file(t);
      benchmark::DoNotOptimize(tree);
    }
  }
  set_throughput(state, c);
}
BENCHMARK(BM_CorpusParse)->Unit(benchmark::kMillisecond);

void BM_CorpusParseVsLex(benchmark::State& state) {
  const Corpus& c = corpus();
  if (c.texts.empty()) {
    state.SkipWithError("rust-src is not installed");
    return;
  }
  using Clock = std::chrono::steady_clock;
  double lex_s = 0, parse_s = 0, worst_per_mb = 0;
  size_t peak_sum = 0;
  for (auto _ : state) {
    peak_sum = 0;
    for (size_t i = 0; i < c.texts.size(); ++i) {
      SourceMap map;
      auto t0 = Clock::now();
      Result<TokenStream> t = lex(map, c.names[i], c.texts[i]);
      auto t1 = Clock::now();
      size_t base = g_live.load();
      g_peak.store(base);
      Result<Syntax> tree = parse_file(*t);
      auto t2 = Clock::now();
      benchmark::DoNotOptimize(tree);
      size_t peak = g_peak.load() - base;
      peak_sum += peak;
      worst_per_mb = std::max(worst_per_mb, static_cast<double>(peak) * (1 << 20) /
                                                static_cast<double>(c.texts[i].size()));
      lex_s += std::chrono::duration<double>(t1 - t0).count();
      parse_s += std::chrono::duration<double>(t2 - t1).count();
    }
  }
  state.counters["parse_per_lex"] = parse_s / lex_s;
  state.counters["peak_bytes_per_source_mb"] = worst_per_mb;
  state.counters["mean_bytes_per_source_mb"] =
      static_cast<double>(peak_sum) * (1 << 20) / static_cast<double>(c.bytes);
  state.counters["source_mb"] = static_cast<double>(c.bytes) / (1 << 20);
}
BENCHMARK(BM_CorpusParseVsLex)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace quillow
