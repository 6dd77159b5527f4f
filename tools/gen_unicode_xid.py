#!/usr/bin/env python3
"""Writes syntax/unicode_xid.cpp: the Unicode character classes the lexer needs.

The tables come from the `unicodedata` module of the Python that runs this script, so they follow
its Unicode version (printed into the generated file). Run it from the repository root:

    python3 tools/gen_unicode_xid.py > syntax/unicode_xid.cpp

Python's own identifier rules are XID_Start (plus `_`) for the first character and XID_Continue
for the rest, so `str.isidentifier` answers both questions exactly.

Identifiers are compared in Normalization Form C, so the script also writes the canonical
combining classes, the full canonical decompositions and the primary composites (the pairs that
NFC composes; composition exclusions are exactly the composites that NFC does not keep).

The debug-escape table lists the characters that a debug-formatted string escapes as `\\u{...}`:
everything that is not printable (controls, format characters, surrogates, private use,
unassigned, line and paragraph separators, and every space except U+0020) and the
grapheme-extending marks, which would otherwise combine with the preceding quote or backslash.
"""

import sys
import unicodedata

MAX = 0x110000

# Characters outside the categories Mn and Me that are Grapheme_Extend (the Unicode property
# Other_Grapheme_Extend); unicodedata has no direct query for it.
OTHER_GRAPHEME_EXTEND = [
    (0x09BE, 0x09BE), (0x09D7, 0x09D7), (0x0B3E, 0x0B3E), (0x0B57, 0x0B57),
    (0x0BBE, 0x0BBE), (0x0BD7, 0x0BD7), (0x0CC2, 0x0CC2), (0x0CD5, 0x0CD6),
    (0x0D3E, 0x0D3E), (0x0D57, 0x0D57), (0x0DCF, 0x0DCF), (0x0DDF, 0x0DDF),
    (0x1B35, 0x1B35), (0x200C, 0x200C), (0x302E, 0x302F), (0xFF9E, 0xFF9F),
    (0x1133E, 0x1133E), (0x11357, 0x11357), (0x114B0, 0x114B0), (0x114BD, 0x114BD),
    (0x115AF, 0x115AF), (0x11930, 0x11930), (0x1D165, 0x1D165), (0x1D16E, 0x1D172),
    (0x1F3FB, 0x1F3FF), (0xE0020, 0xE007F),
]


def ranges(pred):
    out = []
    start = None
    for cp in range(MAX + 1):
        inside = cp < MAX and pred(cp)
        if inside and start is None:
            start = cp
        elif not inside and start is not None:
            out.append((start, cp - 1))
            start = None
    return out


def is_xid_start(cp):
    if 0xD800 <= cp <= 0xDFFF:
        return False
    return chr(cp).isidentifier() and cp != ord("_")


def is_xid_continue(cp):
    if 0xD800 <= cp <= 0xDFFF:
        return False
    return ("a" + chr(cp)).isidentifier()


def is_grapheme_extend(cp):
    if unicodedata.category(chr(cp)) in ("Mn", "Me"):
        return True
    return any(lo <= cp <= hi for lo, hi in OTHER_GRAPHEME_EXTEND)


def is_debug_escaped(cp):
    cat = unicodedata.category(chr(cp))
    if cat in ("Cc", "Cf", "Cs", "Co", "Cn", "Zl", "Zp", "Zs") and cp != 0x20:
        return True
    return is_grapheme_extend(cp)


def canonical_decomposition(cp):
    d = unicodedata.decomposition(chr(cp))
    if not d or d.startswith("<"):
        return None
    out = []
    for part in d.split():
        sub = int(part, 16)
        out += canonical_decomposition(sub) or [sub]
    return out


def scalar_values():
    for cp in range(MAX):
        if not 0xD800 <= cp <= 0xDFFF:
            yield cp


def emit_combining_classes(out):
    runs = []
    for cp in scalar_values():
        ccc = unicodedata.combining(chr(cp))
        if ccc == 0:
            continue
        if runs and runs[-1][1] == cp - 1 and runs[-1][2] == ccc:
            runs[-1][1] = cp
        else:
            runs.append([cp, cp, ccc])
    out.append("constexpr ClassRange kCombiningClass[] = {")
    emit_items([f"{{0x{lo:X}, 0x{hi:X}, {ccc}}}" for lo, hi, ccc in runs], out)
    out.append("};")
    out.append("")


def emit_decompositions(out):
    entries = []
    pool = []
    for cp in scalar_values():
        d = canonical_decomposition(cp)
        if d:
            entries.append((cp, len(pool), len(d)))
            pool += d
    out.append("constexpr char32_t kDecompositionPool[] = {")
    emit_items([f"0x{c:X}" for c in pool], out)
    out.append("};")
    out.append("")
    out.append("constexpr Decomposition kDecomposition[] = {")
    emit_items([f"{{0x{cp:X}, {off}, {n}}}" for cp, off, n in entries], out)
    out.append("};")
    out.append("")


def emit_compositions(out):
    pairs = []
    for cp in scalar_values():
        d = unicodedata.decomposition(chr(cp))
        if not d or d.startswith("<"):
            continue
        parts = [int(x, 16) for x in d.split()]
        if len(parts) == 2 and unicodedata.normalize("NFC", chr(cp)) == chr(cp):
            pairs.append((parts[0], parts[1], cp))
    pairs.sort()
    # The lexer skips normalization for text below U+0300; that is only sound while no pair
    # composes with a second character below it and every such character is stable.
    assert min(b for _, b, _ in pairs) >= 0x300
    assert all(unicodedata.is_normalized("NFC", chr(c)) for c in range(0x300))
    out.append("constexpr Composition kComposition[] = {")
    emit_items([f"{{0x{a:X}, 0x{b:X}, 0x{c:X}}}" for a, b, c in pairs], out)
    out.append("};")
    out.append("")


def emit_items(items, out):
    line = " "
    for item in items:
        item = " " + item + ","
        if len(line) + len(item) > 99:
            out.append(line)
            line = " "
        line += item
    if line.strip():
        out.append(line)


def emit_table(name, rs, out):
    out.append(f"constexpr CodeRange {name}[] = {{")
    emit_items([f"{{0x{lo:X}, 0x{hi:X}}}" for lo, hi in rs], out)
    out.append("};")
    out.append("")


def main():
    out = [
        "// Generated by tools/gen_unicode_xid.py from the Unicode "
        f"{unicodedata.unidata_version} character database; do not edit.",
        '#include "syntax/unicode_xid.h"',
        "",
        "#include <algorithm>",
        "#include <iterator>",
        "#include <utility>",
        "",
        "namespace quillow {",
        "namespace {",
        "",
        "struct CodeRange {",
        "  char32_t lo;",
        "  char32_t hi;",
        "};",
        "",
        "struct ClassRange {",
        "  char32_t lo;",
        "  char32_t hi;",
        "  uint8_t ccc;",
        "};",
        "",
        "struct Decomposition {",
        "  char32_t c;",
        "  uint16_t offset;",
        "  uint8_t length;",
        "};",
        "",
        "struct Composition {",
        "  char32_t first;",
        "  char32_t second;",
        "  char32_t composite;",
        "};",
        "",
    ]
    emit_table("kXidStart", ranges(is_xid_start), out)
    emit_table("kXidContinue", ranges(is_xid_continue), out)
    emit_table("kDebugEscaped", ranges(is_debug_escaped), out)
    emit_combining_classes(out)
    emit_decompositions(out)
    emit_compositions(out)
    out += [
        "template <size_t N>",
        "bool in_table(const CodeRange (&table)[N], char32_t c) {",
        "  // The first range whose end is at or after c is the only one that can hold it.",
        "  const CodeRange* it = std::lower_bound(",
        "      std::begin(table), std::end(table), c,",
        "      [](const CodeRange& r, char32_t v) { return r.hi < v; });",
        "  return it != std::end(table) && it->lo <= c;",
        "}",
        "",
        "}  // namespace",
        "",
        "bool is_xid_start(char32_t c) { return in_table(kXidStart, c); }",
        "bool is_xid_continue(char32_t c) { return in_table(kXidContinue, c); }",
        "bool is_debug_escaped(char32_t c) { return c >= 0x110000 || in_table(kDebugEscaped, c); }",
        "",
        "uint8_t combining_class(char32_t c) {",
        "  if (c < 0x300) return 0;",
        "  const ClassRange* it = std::lower_bound(",
        "      std::begin(kCombiningClass), std::end(kCombiningClass), c,",
        "      [](const ClassRange& r, char32_t v) { return r.hi < v; });",
        "  return it != std::end(kCombiningClass) && it->lo <= c ? it->ccc : 0;",
        "}",
        "",
        "std::u32string_view canonical_decomposition(char32_t c) {",
        "  const Decomposition* it = std::lower_bound(",
        "      std::begin(kDecomposition), std::end(kDecomposition), c,",
        "      [](const Decomposition& d, char32_t v) { return d.c < v; });",
        "  if (it == std::end(kDecomposition) || it->c != c) return {};",
        "  return std::u32string_view(kDecompositionPool + it->offset, it->length);",
        "}",
        "",
        "char32_t primary_composite(char32_t first, char32_t second) {",
        "  const Composition* it = std::lower_bound(",
        "      std::begin(kComposition), std::end(kComposition), std::pair(first, second),",
        "      [](const Composition& p, std::pair<char32_t, char32_t> v) {",
        "        return p.first < v.first || (p.first == v.first && p.second < v.second);",
        "      });",
        "  if (it == std::end(kComposition) || it->first != first || it->second != second) return 0;",
        "  return it->composite;",
        "}",
        "",
        "}  // namespace quillow",
    ]
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
