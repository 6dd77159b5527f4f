// The cost of carrying an item across the C interface (decode with every check, interning,
// encode) against copying the same flat buffer, measured in the same run.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "bridge/flat.h"
#include "syntax/lexer.h"

namespace quillow::bridge {
namespace {

// An owned flat buffer of a large generated function body, as the Rust side would send it.
struct Input {
  std::unique_ptr<QuillowOutput, void (*)(QuillowOutput*)> flat{nullptr, free_output};
  QuillowInput input{};
};

const Input& item() {
  static const Input in = [] {
    std::string text = "fn big() {\n";
    for (int i = 0; text.size() < (1 << 20); ++i) {
      std::string n = std::to_string(i);
      text += "    let v" + n + ": Vec<u32> = vec![" + n + ", 0x1f_u32, 2];\n";
      text += "    if v" + n + ".len() >= 3 && r#\"raw\"# != \"s\\n\" { println!(\"{:?}\", (v" + n +
              ", 'c', 1.5e3)); }\n";
    }
    text += "}\n";
    SymbolScope scope;
    SourceMap map;
    auto tokens = lex(map, "bench.rs", text);
    Input in;
    uint32_t spans = 1;
    for (const Token& t : tokens->records_vector())
      spans = std::max({spans, t.span.id + 1, t.open.id + 1, t.close.id + 1});
    in.flat.reset(*encode_tokens(*tokens));
    in.input = QuillowInput{QUILLOW_ABI_VERSION, spans, QuillowTokens{}, in.flat->tokens, 0};
    return in;
  }();
  return in;
}

TokenStream identity(TokenSlice, TokenSlice item) {
  return TokenStream(item);
}

void BM_BridgeRoundTrip(benchmark::State& state) {
  const Input& in = item();
  for (auto _ : state) {
    QuillowOutput* out = expand_guarded(&in.input, &identity);
    bool whole = out != nullptr && out->tokens.record_count == in.flat->tokens.record_count;
    free_output(out);
    if (!whole) {
      state.SkipWithError("the item did not come back whole");
      return;
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * in.flat->tokens.record_count));
  state.counters["records"] = static_cast<double>(in.flat->tokens.record_count);
}
BENCHMARK(BM_BridgeRoundTrip)->Unit(benchmark::kMillisecond);

// The baseline: copying the records and the text blob into fresh arrays, as the least any
// hand-over across the interface must do.
void BM_CopyFlatBuffer(benchmark::State& state) {
  const Input& in = item();
  const QuillowTokens& t = in.flat->tokens;
  for (auto _ : state) {
    auto records = std::make_unique<QuillowRecord[]>(t.record_count);
    auto text = std::make_unique<uint8_t[]>(t.text_len);
    std::memcpy(records.get(), t.records, t.record_count * sizeof(QuillowRecord));
    std::memcpy(text.get(), t.text, t.text_len);
    benchmark::DoNotOptimize(records.get());
    benchmark::DoNotOptimize(text.get());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * t.record_count));
}
BENCHMARK(BM_CopyFlatBuffer)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillow::bridge
