#include "tests/support/rust_src.h"

#include <algorithm>

namespace quillow::testing {

namespace fs = std::filesystem;

fs::path library_dir() {
  std::vector<fs::path> found;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/usr/src", ec))
    if (e.path().filename().string().rfind("rustc-", 0) == 0 &&
        fs::is_directory(e.path() / "library"))
      found.push_back(e.path() / "library");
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
