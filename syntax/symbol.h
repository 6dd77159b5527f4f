#pragma once
// Interned strings. Every identifier and literal text of an expansion is stored once and named by
// a 32-bit id, so tokens stay small and comparing two names is comparing two integers.
//
// The table is per thread: a macro expansion runs on one thread from start to end and
// `SymbolScope` forgets its strings when it ends. The symbols of symbols.def are always present,
// with fixed ids, and so are those that the layers above register with `KnownSymbols`.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "syntax/symbols.def"

namespace quillow {

struct Symbol {
  uint32_t id = 0;
  friend bool operator==(Symbol a, Symbol b) { return a.id == b.id; }
  friend bool operator!=(Symbol a, Symbol b) { return a.id != b.id; }

  // The text of this symbol. Valid until the end of the current `SymbolScope`.
  std::string_view text() const;
};

namespace sym {
enum : uint32_t {
#define QUILLOW_SYM_ENUM(name, text) name##_id,
  QUILLOW_SYMBOLS(QUILLOW_SYM_ENUM)
#undef QUILLOW_SYM_ENUM
      known_count,
  reserved_count = kw_yield_id + 1,
};
#define QUILLOW_SYM_CONST(name, text) inline constexpr Symbol name{name##_id};
QUILLOW_SYMBOLS(QUILLOW_SYM_CONST)
#undef QUILLOW_SYM_CONST
}  // namespace sym

// Interns `text` in the current thread's table.
Symbol intern(std::string_view text);

// The fixed symbols of a layer above this one. Such a layer declares its words as an X-list like
// symbols.def, gives them constexpr `Symbol`s numbered from the end of the fixed symbols below
// it (`sym::known_count` for the first such layer), and registers their texts by an inline
// variable of the header that declares them, so that every program using them registers them:
//
//   inline const KnownSymbols layer_known_symbols{sym::known_count, kLayerSymbolTexts};
//
// Registration happens in static initialisation, before any symbol table is made; each table
// then holds the texts at those ids, across every scope. A list registered at another id than
// the next free one, or once a table exists, stops the process with a message: either is a
// mistake of the code, which the first test run shows.
class KnownSymbols {
 public:
  KnownSymbols(uint32_t first_id, std::span<const std::string_view> texts);
};

// The number of symbols every table holds from its start: the fixed ones of every layer.
uint32_t known_symbol_count();

// True for the 52 reserved words of the language (`fn`, `self`, `_`, ...).
inline bool is_reserved(Symbol s) {
  return s.id < sym::reserved_count;
}

// The symbol table of the current thread, and the loan of one to another thread: a parse that
// continues on a thread of its own stack (syntax/fresh_stack.h) reads and interns in the table
// of the thread that waits for it.
class SymbolTable;
SymbolTable* current_symbol_table();

// Makes the current thread use `table` for the life of the object. The thread that owns the
// table must not touch it meanwhile.
class UseSymbolTable {
 public:
  explicit UseSymbolTable(SymbolTable* table);
  ~UseSymbolTable();
  UseSymbolTable(const UseSymbolTable&) = delete;
  UseSymbolTable& operator=(const UseSymbolTable&) = delete;

 private:
  SymbolTable* previous_;
};

// Forgets every symbol interned since the scope began (the known ones stay). Expansions open one
// at their entry so that nothing is kept from one expansion to the next.
class SymbolScope {
 public:
  SymbolScope();
  ~SymbolScope();
  SymbolScope(const SymbolScope&) = delete;
  SymbolScope& operator=(const SymbolScope&) = delete;

 private:
  uint32_t mark_;
};

}  // namespace quillow
