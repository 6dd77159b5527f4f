/*
 * Interns strings into per-thread tables, where an id is a position in the table's list of texts.
 * Fixed texts are registered during static initialisation and seeded into each new table in the
 * same order, so their ids agree across threads. Lookups and scopes go through table(), which
 * prefers a borrowed table to the thread's own.
 */
#include "syntax/symbol.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace quillow {
namespace {

constexpr std::string_view kKnown[] = {
#define QUILLOW_SYM_TEXT(name, text) text,
    QUILLOW_SYMBOLS(QUILLOW_SYM_TEXT)
#undef QUILLOW_SYM_TEXT
};
static_assert(std::size(kKnown) == sym::known_count);
static_assert(sym::reserved_count == 52, "the language has 52 reserved words");

// The texts the layers above registered, in id order after kKnown. Written only during static
// initialisation, read by every table made after it.
std::vector<std::string_view>& registered_known() {
  static std::vector<std::string_view> texts;
  return texts;
}

std::atomic<bool> table_made{false};

[[noreturn]] void registration_fault(const char* what) {
  std::fputs(what, stderr);
  std::abort();
}

}  // namespace

// The views are kept, not the characters, so the texts must live as long as the process. With two
// texts already registered, the next list must start at known_count + 2.
KnownSymbols::KnownSymbols(uint32_t first_id, std::span<const std::string_view> texts) {
  std::vector<std::string_view>& known = registered_known();
  if (table_made.load())
    registration_fault("quillow: fixed symbols registered after a symbol table was made\n");
  if (first_id != sym::known_count + known.size())
    registration_fault(
        "quillow: fixed symbols registered at an id that is not the next free one\n");
  known.insert(known.end(), texts.begin(), texts.end());
}

uint32_t known_symbol_count() {
  return static_cast<uint32_t>(sym::known_count + registered_known().size());
}

// Texts live in large chunks that never move, so the string_views handed out stay valid: a chunk
// is a vector whose buffer stays where it is when the list of chunks grows and moves it.
class SymbolTable {
 public:
  SymbolTable() {
    table_made.store(true);
    texts_.reserve(1024);
    for (std::string_view t : kKnown) add(t);
    for (std::string_view t : registered_known()) add(t);
  }

  Symbol intern(std::string_view text) {
    auto it = index_.find(text);
    if (it != index_.end()) return Symbol{it->second};
    return add(store(text));
  }

  std::string_view text(Symbol s) const { return s.id < texts_.size() ? texts_[s.id] : ""; }

  uint32_t size() const { return static_cast<uint32_t>(texts_.size()); }

  // Index entries are erased before the chunks are freed, since their keys point into chunk
  // memory. With a higher mark the chunks stay, because texts that are kept may lie in them.
  void truncate(uint32_t mark) {
    while (texts_.size() > mark) {
      index_.erase(texts_.back());
      texts_.pop_back();
    }
    if (mark <= known_symbol_count()) {
      chunks_.clear();
      used_ = kChunk;
    }
  }

 private:
  static constexpr size_t kChunk = 64 * 1024;

  Symbol add(std::string_view stored) {
    auto id = static_cast<uint32_t>(texts_.size());
    texts_.push_back(stored);
    index_.emplace(stored, id);
    return Symbol{id};
  }

  // A text above 16 KiB gets a chunk of its own and leaves current_ alone, so the chunk being
  // filled stays in use. A 10-byte text at offset 65530 would pass 65536 and opens a new chunk.
  std::string_view store(std::string_view text) {
    if (text.size() > kChunk / 4) {
      chunks_.emplace_back(text.begin(), text.end());
      return {chunks_.back().data(), text.size()};
    }
    if (used_ + text.size() > kChunk) {
      chunks_.emplace_back(kChunk);
      current_ = chunks_.back().data();
      used_ = 0;
    }
    char* at = current_ + used_;
    std::memcpy(at, text.data(), text.size());
    used_ += text.size();
    return {at, text.size()};
  }

  std::vector<std::string_view> texts_;
  std::unordered_map<std::string_view, uint32_t> index_;
  std::vector<std::vector<char>> chunks_;
  char* current_ = nullptr;
  size_t used_ = kChunk;
};

namespace {

thread_local SymbolTable* borrowed_table = nullptr;

SymbolTable& table() {
  if (borrowed_table) return *borrowed_table;
  // Built only when reached, so a thread that only borrows never makes a table of its own.
  thread_local SymbolTable own;
  return own;
}

}  // namespace

SymbolTable* current_symbol_table() {
  return &table();
}

UseSymbolTable::UseSymbolTable(SymbolTable* table) : previous_(borrowed_table) {
  borrowed_table = table;
}

UseSymbolTable::~UseSymbolTable() {
  borrowed_table = previous_;
}

std::string_view Symbol::text() const {
  return table().text(*this);
}

Symbol intern(std::string_view text) {
  return table().intern(text);
}

// Scopes on one table must end in reverse order of their start. One begun at size 900 that
// interned three texts cuts 903 back to 900, and those ids are then given out again.
SymbolScope::SymbolScope() : mark_(table().size()) {}
SymbolScope::~SymbolScope() {
  table().truncate(mark_);
}

}  // namespace quillow
