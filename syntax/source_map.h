#pragma once
// Spans for tokens read from source text (the command-line tool and the tests). Each span id
// maps to a byte range of one source file; id 0 stands for the call site and has no text.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "syntax/token.h"

namespace quillow {

struct LineColumn {
  uint32_t line = 0;    // 1-based; 0 for the call site
  uint32_t column = 0;  // 1-based, counted in characters
};

class SourceMap {
 public:
  SourceMap();

  // Adds a file and returns its index. The text is copied and kept.
  uint32_t add_file(std::string name, std::string text);
  std::string_view file_text(uint32_t file) const { return files_[file].text; }
  const std::string& file_name(uint32_t file) const { return files_[file].name; }

  // A new span over bytes [lo, hi) of `file`.
  Span add(uint32_t file, uint32_t lo, uint32_t hi);

  // The source text that `span` covers; "" for the call site.
  std::string_view text(Span span) const;
  uint32_t file_of(Span span) const { return ranges_[span.id].file; }
  uint32_t start(Span span) const { return ranges_[span.id].lo; }
  uint32_t end(Span span) const { return ranges_[span.id].hi; }
  bool is_call_site(Span span) const { return span.id == 0; }
  LineColumn line_column(Span span) const;
  // "name:line:column", or "<call site>".
  std::string describe(Span span) const;
  size_t span_count() const { return ranges_.size(); }

 private:
  struct File {
    std::string name;
    std::string text;
  };
  struct Range {
    uint32_t file;
    uint32_t lo;
    uint32_t hi;
  };
  std::vector<File> files_;
  std::vector<Range> ranges_;
};

}  // namespace quillow
