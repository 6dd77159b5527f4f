#pragma once
// The Rust standard library's sources from Debian's rust-src package, the corpus of the parser's
// test and of the lexer's and parser's benchmarks.

#include <filesystem>
#include <vector>

namespace quillow::testing {

// The `library` folder of the newest installed /usr/src/rustc-*, or empty when there is none.
std::filesystem::path library_dir();

// Every .rs file below `dir`, sorted.
std::vector<std::filesystem::path> rust_files(const std::filesystem::path& dir);

}  // namespace quillow::testing
