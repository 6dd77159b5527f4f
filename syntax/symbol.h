#pragma once
// Interned strings. Every identifier and literal text of an expansion is stored once and named by
// a 32-bit id, so tokens stay small and comparing two names is comparing two integers.
//
// The table is per thread: a macro expansion runs on one thread from start to end and
// `SymbolScope` forgets its strings when it ends. The symbols of symbols.def are always present,
// with fixed ids.

#include <cstdint>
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
