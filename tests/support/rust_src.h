#pragma once
// The Rust standard library's sources from Debian's rust-src package, the corpus of the parser's
// test and of the lexer's and parser's benchmarks; and the crate sources of Debian's
// librust-*-dev packages.

#include <filesystem>
#include <string_view>
#include <vector>

namespace quillow::testing {

// The `library` folder of the newest installed /usr/src/rustc-*, or empty when there is none.
std::filesystem::path library_dir();

// The source folder of the crate `name` in Debian's packaged crate sources
// (/usr/share/cargo/registry/NAME-VERSION, the newest version), or empty when it is missing.
std::filesystem::path packaged_crate_dir(std::string_view name);

// Every .rs file below `dir`, sorted.
std::vector<std::filesystem::path> rust_files(const std::filesystem::path& dir);

}  // namespace quillow::testing
