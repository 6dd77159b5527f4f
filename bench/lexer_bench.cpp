// Lexing speed against a plain byte scan of the same buffer, measured in the same run. The
// input is the Rust standard library's sources when they are installed (Debian's rust-src),
// otherwise generated Rust code of a similar mix.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "syntax/lexer.h"

namespace quillow {
namespace {

constexpr size_t kTargetBytes = 8 << 20;

std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream buf;
  buf << in.rdbuf();
  return buf.str();
}

// Files of /usr/src/rustc-*/library that lex on their own, concatenated up to the target size.
std::string library_sources() {
  namespace fs = std::filesystem;
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& top : fs::directory_iterator("/usr/src", ec)) {
    if (top.path().filename().string().rfind("rustc-", 0) != 0) continue;
    for (auto it = fs::recursive_directory_iterator(top.path() / "library", ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (ec) break;
      if (it->is_regular_file() && it->path().extension() == ".rs") files.push_back(it->path());
    }
  }
  std::sort(files.begin(), files.end());
  std::string all;
  for (const auto& f : files) {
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

void BM_Lex(benchmark::State& state) {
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
BENCHMARK(BM_Lex)->Unit(benchmark::kMillisecond);

// The baseline: one pass over the same bytes that counts line ends.
void BM_CountNewlines(benchmark::State& state) {
  const std::string& text = input();
  for (auto _ : state) {
    size_t lines = 0;
    for (char c : text) lines += c == '\n';
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_CountNewlines)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillow
