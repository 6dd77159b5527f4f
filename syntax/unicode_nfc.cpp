// Normalization Form C: canonical decomposition, canonical ordering of combining marks, and
// canonical composition, as the Unicode standard defines them (UAX #15).

#include <algorithm>
#include <vector>

#include "syntax/unicode_xid.h"

namespace quillow {
namespace {

// Hangul syllables are composed and decomposed by arithmetic rather than by table.
constexpr char32_t kSBase = 0xAC00, kLBase = 0x1100, kVBase = 0x1161, kTBase = 0x11A7;
constexpr char32_t kLCount = 19, kVCount = 21, kTCount = 28;
constexpr char32_t kNCount = kVCount * kTCount, kSCount = kLCount * kNCount;

void decompose(char32_t c, std::vector<char32_t>& out) {
  if (c >= kSBase && c < kSBase + kSCount) {
    char32_t s = c - kSBase;
    out.push_back(kLBase + s / kNCount);
    out.push_back(kVBase + (s % kNCount) / kTCount);
    if (s % kTCount != 0) out.push_back(kTBase + s % kTCount);
    return;
  }
  std::u32string_view d = canonical_decomposition(c);
  if (d.empty()) {
    out.push_back(c);
  } else {
    out.insert(out.end(), d.begin(), d.end());
  }
}

char32_t compose(char32_t a, char32_t b) {
  if (a >= kLBase && a < kLBase + kLCount && b >= kVBase && b < kVBase + kVCount)
    return kSBase + ((a - kLBase) * kVCount + (b - kVBase)) * kTCount;
  if (a >= kSBase && a < kSBase + kSCount && (a - kSBase) % kTCount == 0 && b > kTBase &&
      b < kTBase + kTCount)
    return a + (b - kTBase);
  return primary_composite(a, b);
}

}  // namespace

bool to_nfc(std::string_view text, std::string& out) {
  // Text without any character from U+0300 on is already normalized (the table generator
  // checks that this holds for the Unicode version of the tables).
  const char* p = text.data();
  const char* end = p + text.size();
  bool may_change = false;
  std::vector<char32_t> chars;
  for (const char* q = p; q < end;) {
    Utf8Char u = decode_utf8(q, end);
    if (u.len == 0) return false;  // not UTF-8: leave it as it is
    if (u.c >= 0x300) may_change = true;
    q += u.len;
  }
  if (!may_change) return false;

  for (const char* q = p; q < end;) {
    Utf8Char u = decode_utf8(q, end);
    decompose(u.c, chars);
    q += u.len;
  }
  // Canonical ordering: each run of combining marks sorted by class, keeping equal classes in
  // their order.
  for (size_t i = 0; i < chars.size();) {
    if (combining_class(chars[i]) == 0) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < chars.size() && combining_class(chars[j]) != 0) ++j;
    std::stable_sort(
        chars.begin() + static_cast<long>(i), chars.begin() + static_cast<long>(j),
        [](char32_t a, char32_t b) { return combining_class(a) < combining_class(b); });
    i = j;
  }
  // Canonical composition: a mark joins the last starter unless a character of the same or a
  // higher class, or a starter, stands between them.
  std::vector<char32_t> composed;
  composed.reserve(chars.size());
  size_t starter = SIZE_MAX;
  int last_class = -1;
  for (char32_t c : chars) {
    int cls = combining_class(c);
    if (starter != SIZE_MAX && (last_class < cls || last_class == 0)) {
      if (char32_t k = compose(composed[starter], c)) {
        composed[starter] = k;
        continue;
      }
    }
    if (cls == 0) starter = composed.size();
    last_class = cls;
    composed.push_back(c);
  }
  std::string result;
  result.reserve(text.size());
  for (char32_t c : composed) append_utf8(result, c);
  if (result == text) return false;
  out = std::move(result);
  return true;
}

}  // namespace quillow
