/*
 * Locates Rust sources on disk for use as a corpus. Both directory lookups collect the matching
 * entries, sort them and take the last, or return an empty path when nothing matches. That empty
 * path can go straight into the file walk, which answers it with an empty list.
 */
#include "tests/support/rust_src.h"

#include <algorithm>
#include <string>

namespace quillow::testing {

namespace fs = std::filesystem;

fs::path library_dir() {
  std::vector<fs::path> found;
  std::error_code ec;
  // Constructing the iterator with an error code makes a missing directory an empty range instead
  // of an exception.
  for (const auto& e : fs::directory_iterator("/usr/src", ec))
    if (e.path().filename().string().rfind("rustc-", 0) == 0 &&
        fs::is_directory(e.path() / "library"))
      found.push_back(e.path() / "library");
  std::sort(found.begin(), found.end());
  return found.empty() ? fs::path() : found.back();
}

fs::path packaged_crate_dir(std::string_view name) {
  std::vector<fs::path> found;
  std::error_code ec;
  std::string prefix = std::string(name) + "-";
  for (const auto& e : fs::directory_iterator("/usr/share/cargo/registry", ec)) {
    std::string dir = e.path().filename().string();
    // The digit keeps crates with a common prefix apart: for `foo`, `foo-1.2` matches and
    // `foo-bar-1.2` does not. The length test keeps the index in range.
    if (dir.size() > prefix.size() && dir.compare(0, prefix.size(), prefix) == 0 &&
        dir[prefix.size()] >= '0' && dir[prefix.size()] <= '9')
      found.push_back(e.path());
  }
  std::sort(found.begin(), found.end());
  return found.empty() ? fs::path() : found.back();
}

std::vector<fs::path> rust_files(const fs::path& dir) {
  std::vector<fs::path> out;
  std::error_code ec;
  if (dir.empty()) return out;
  for (auto it = fs::recursive_directory_iterator(dir, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
    if (it->is_regular_file() && it->path().extension() == ".rs") out.push_back(it->path());
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace quillow::testing
