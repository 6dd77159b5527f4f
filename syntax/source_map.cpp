/*
 * Hands out span ids as indexes into a list of byte ranges and turns an id back into text or a
 * position, treating ids past the end like the call site.
 */
#include "syntax/source_map.h"

namespace quillow {

SourceMap::SourceMap() {
  // Takes index 0, so the first id that add() returns is 1.
  ranges_.push_back(Range{0, 0, 0});
}

uint32_t SourceMap::add_file(std::string name, std::string text) {
  files_.push_back(File{std::move(name), std::move(text)});
  return static_cast<uint32_t>(files_.size() - 1);
}

Span SourceMap::add(uint32_t file, uint32_t lo, uint32_t hi) {
  ranges_.push_back(Range{file, lo, hi});
  return Span{static_cast<uint32_t>(ranges_.size() - 1)};
}

std::string_view SourceMap::text(Span span) const {
  if (span.id == 0 || span.id >= ranges_.size()) return {};
  const Range& r = ranges_[span.id];
  return std::string_view(files_[r.file].text).substr(r.lo, r.hi - r.lo);
}

LineColumn SourceMap::line_column(Span span) const {
  if (span.id == 0 || span.id >= ranges_.size()) return {};
  const Range& r = ranges_[span.id];
  std::string_view t = files_[r.file].text;
  LineColumn lc{1, 1};
  for (uint32_t i = 0; i < r.lo && i < t.size(); ++i) {
    // UTF-8 continuation bytes (10xxxxxx) do not advance the column: in a two-byte `é`, 0xC3
    // counts and 0xA9 does not.
    auto c = static_cast<unsigned char>(t[i]);
    if (c == '\n') {
      ++lc.line;
      lc.column = 1;
    } else if ((c & 0xC0) != 0x80) {
      ++lc.column;
    }
  }
  return lc;
}

std::string SourceMap::describe(Span span) const {
  if (span.id == 0 || span.id >= ranges_.size()) return "<call site>";
  LineColumn lc = line_column(span);
  return files_[ranges_[span.id].file].name + ":" + std::to_string(lc.line) + ":" +
         std::to_string(lc.column);
}

}  // namespace quillow
