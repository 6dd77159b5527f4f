// Lexing speed against a plain byte scan of the same buffer, measured in the same run. The
// input is the Rust standard library's sources when they are installed (Debian's rust-src),
// otherwise generated Rust code of a similar mix.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "syntax/lexer.h"
#include "tests/support/rust_src.h"

namespace quillow {
namespace {

constexpr size_t kTargetBytes = 8 << 20;

std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream buf;
  buf << in.rdbuf();
  return buf.str();
}

// Files of the standard library's sources that lex on their own, concatenated up to the target
// size.
std::string library_sources() {
  std::string all;
  for (const auto& f : testing::rust_files(testing::library_dir())) {
    std::string text = read_file(f);
    SymbolScope scope;
    SourceMap map;
    if (!lex(map, f.string(), text)) continue;
    // A byte order mark is only allowed at the start of a file.
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    all += text;
    all += '\n';
    if (all.size() >= kTargetBytes) break;
  }
  return all;
}

// Rust code with items, generics, literals of every kind, comments and doc comments.
std::string generated_sources() {
  std::string all;
  for (int i = 0; all.size() < kTargetBytes; ++i) {
    std::string n = std::to_string(i);
    all += "/// Documentation for item " + n + ", with `code` and \"quotes\".\n";
    all += "#[derive(Debug, Clone)]\npub struct Item" + n + "<'a, T: Clone + 'a> {\n";
    all += "    name: &'a str, // the name\n    values: Vec<T>,\n    count: u64,\n}\n\n";
    all += "impl<'a, T: Clone + 'a> Item" + n + "<'a, T> {\n";
    all += "    pub fn process(&mut self, input: &[u8]) -> Result<usize, Box<dyn Error>> {\n";
    all += "        let limit = 0x" + std::to_string(1000 + i) + "_u32 as usize + 1_000;\n";
    all += "        let ratio = 2.5e-3f64 * self.count as f64;\n";
    all += "        /* a block comment */ let s = r#\"raw \"text\"\"#; let c = '\\n';\n";
    all += "        for (i, b) in input.iter().enumerate() {\n";
    all += "            if *b == b'x' && i < limit || ratio >= 0.5 { self.count += 1; }\n";
    all += "        }\n        println!(\"{} {:?} {}\", self.name, s, c);\n";
    all += "        Ok(self.values.len().min(limit))\n    }\n}\n\n";
  }
  return all;
}

const std::string& input() {
  static const std::string text = [] {
    std::string s = library_sources();
    return s.size() >= kTargetBytes / 2 ? s : generated_sources();
  }();
  return text;
}

void BM_LexerLex(benchmark::State& state) {
  const std::string& text = input();
  size_t tokens = 0;
  for (auto _ : state) {
    SymbolScope scope;
    SourceMap map;
    auto r = lex(map, "bench.rs", text);
    if (!r) {
      state.SkipWithError(r.error().text().c_str());
      return;
    }
    tokens = r->records();
    benchmark::DoNotOptimize(tokens);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["tokens"] = static_cast<double>(tokens);
  state.counters["input_MiB"] = static_cast<double>(text.size()) / (1 << 20);
}
BENCHMARK(BM_LexerLex)->Unit(benchmark::kMillisecond);

size_t count_newlines(const std::string& text) {
  size_t lines = 0;
  for (char c : text) lines += c == '\n';
  return lines;
}

// The baseline: one pass over the same bytes that counts line ends.
void BM_LexerNewlineBaseline(benchmark::State& state) {
  const std::string& text = input();
  for (auto _ : state) benchmark::DoNotOptimize(count_newlines(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_LexerNewlineBaseline)->Unit(benchmark::kMillisecond);

// Both side by side in one loop, so that the ratio is taken under the same machine load:
// `lex_over_scan` is how many times longer lexing takes than the newline scan.
void BM_LexerRatio(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const std::string& text = input();
  Clock::duration lexing{}, scanning{};
  for (auto _ : state) {
    auto t0 = Clock::now();
    {
      SymbolScope scope;
      SourceMap map;
      auto r = lex(map, "bench.rs", text);
      benchmark::DoNotOptimize(r.ok());
    }
    auto t1 = Clock::now();
    benchmark::DoNotOptimize(count_newlines(text));
    auto t2 = Clock::now();
    lexing += t1 - t0;
    scanning += t2 - t1;
  }
  double lex_s = std::chrono::duration<double>(lexing).count();
  double scan_s = std::chrono::duration<double>(scanning).count();
  double bytes = static_cast<double>(state.iterations()) * static_cast<double>(text.size());
  state.counters["lex_MiBps"] = bytes / lex_s / (1 << 20);
  state.counters["scan_MiBps"] = bytes / scan_s / (1 << 20);
  state.counters["lex_over_scan"] = lex_s / scan_s;
}
BENCHMARK(BM_LexerRatio)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillow
