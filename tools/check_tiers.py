#!/usr/bin/env python3
"""Fails on an import that points up a tier, printing each one as FILE:LINE: FROM -> TO (PATH).

The runtime crate (crates/quillow/src): core < kit < the outputs (console, json, testing,
log_bridge and any other module of the crate root) < lib.rs, and an output imports no other
output. The edges are the `crate::`, `self::` and `super::` paths of the code (in `use` lines,
grouped or not, and inline), and the `mod` lines with the files they pull in. `$crate::` paths
are not edges: a macro writes them for the code that calls it, and they name the public paths
of the crate root.

The C++ tree: syntax/ (syntax/tree included) < src/attr < src/expand < src/lib < bridge/ and
tools/, read from the `#include "..."` lines; tests/, bench/ and fuzz/ include what they like.

Every run first checks the reader itself against a table of import lines and the edges they
must give (`--self-test` runs only that), so that a reader that stops finding edges fails.
"""

import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RUST_SRC = "crates/quillow/src"
RUST_RANKS = {"core": 0, "kit": 1, "lib": 3}
OUTPUT_RANK = 2
CPP_TIERS = [("syntax/", "syntax", 0), ("src/attr/", "src/attr", 1), ("src/expand/", "src/expand", 2),
             ("src/lib/", "src/lib", 3), ("bridge/", "bridge", 4), ("tools/", "tools", 4)]
CPP_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".def", ".inc")


# ---- Rust ------------------------------------------------------------------------------------

def strip_rust(text):
    """The text with comments and the insides of string and char literals blanked out,
    newlines kept, so that offsets and line numbers stay those of the file."""
    out = list(text)
    i, n = 0, len(text)

    def blank(start, end):
        for k in range(start, end):
            if out[k] != "\n":
                out[k] = " "

    while i < n:
        c = text[i]
        if text.startswith("//", i):
            end = text.find("\n", i)
            end = n if end < 0 else end
            blank(i, end)
            i = end
        elif text.startswith("/*", i):
            depth, j = 1, i + 2
            while j < n and depth:
                if text.startswith("/*", j):
                    depth, j = depth + 1, j + 2
                elif text.startswith("*/", j):
                    depth, j = depth - 1, j + 2
                else:
                    j += 1
            blank(i, j)
            i = j
        elif c == "r" and re.match(r'r#*"', text[i:i + 260]) and not re.match(r"\w", text[i - 1:i] or " "):
            hashes = re.match(r"r(#*)\"", text[i:]).group(1)
            start = i + 2 + len(hashes)
            end = text.find('"' + hashes, start)
            end = n if end < 0 else end
            blank(start, end)
            i = end + 1 + len(hashes)
        elif c == '"':
            j = i + 1
            while j < n and text[j] != '"':
                j += 2 if text[j] == "\\" else 1
            blank(i + 1, j)
            i = j + 1
        elif c == "'":
            # A char literal ('x', '\n', '\u{..}'); otherwise a lifetime or label.
            m = re.match(r"'(\\u\{[0-9a-fA-F]*\}|\\.|[^\\'])'", text[i:i + 12])
            if m:
                blank(i + 1, i + m.end() - 1)
                i += m.end()
            else:
                i += 1
        else:
            i += 1
    return "".join(out)


TOKEN = re.compile(r"\s*(::|[{},*!]|[A-Za-z_][A-Za-z0-9_]*)")


def path_leaves(text, pos):
    """The paths that a path tree starting at `pos` (just after `crate::` etc.) names, as
    (segments, is_macro) pairs: `{a::b, c::{d, e}}` gives a::b, c::d and c::e."""
    leaves = []

    def tree(pos, prefix):
        segments = list(prefix)
        while True:
            m = TOKEN.match(text, pos)
            if not m:
                break
            tok = m.group(1)
            if tok == "{":
                pos = m.end()
                while True:
                    pos = tree(pos, segments)
                    m = TOKEN.match(text, pos)
                    if not m or m.group(1) != ",":
                        break
                    pos = m.end()
                m = TOKEN.match(text, pos)
                return m.end() if m and m.group(1) == "}" else pos
            if tok == "*" or re.match(r"\w", tok):
                if tok != "*":
                    segments.append(tok)
                pos = m.end()
                m = TOKEN.match(text, pos)
                if m and m.group(1) == "::":
                    pos = m.end()
                    continue
                is_macro = bool(m and m.group(1) == "!")
                if m and m.group(1) == "as":
                    pos = TOKEN.match(text, m.end()).end()
                leaves.append((segments, is_macro))
                return pos
            break
        if segments != list(prefix):
            leaves.append((segments, False))
        return pos

    tree(pos, [])
    return leaves


PATH_START = re.compile(r"(?<![\w$:])(crate|self|super)\s*::")
MOD_LINE = re.compile(r"(?<![\w$])mod\s+([A-Za-z_]\w*)\s*;")
MACRO_DEF = re.compile(r"#\[macro_export\][^\n]*\n(?:\s*#\[[^\]]*\]\s*\n)*\s*macro_rules!\s*(\w+)")


def module_path(rel):
    """The module path of a file relative to src: lib.rs is [], a/mod.rs and a.rs are [a]."""
    parts = rel[:-3].split("/")
    if parts[-1] in ("mod", "lib") and (len(parts) > 1 or parts[-1] == "lib"):
        parts = parts[:-1]
    return parts


def tier_of_file(rel):
    first = rel.split("/")[0]
    if rel == "lib.rs":
        return "lib"
    return first[:-3] if first.endswith(".rs") else first


def rank(tier):
    return RUST_RANKS.get(tier, OUTPUT_RANK)


def points_up(source, target):
    if rank(target) != rank(source):
        return rank(target) > rank(source)
    return rank(source) == OUTPUT_RANK and target != source


def target_tier(absolute, is_macro, macros):
    """The tier that an absolute path from the crate root reaches: its first module, the file
    that exports a macro of the root, or else the root itself (a re-export of lib.rs)."""
    if not absolute:
        return "lib"
    if len(absolute) == 1 and is_macro:
        return macros.get(absolute[0], "lib")
    if absolute[0] in ("core", "kit") or absolute[0] in OUTPUTS:
        return absolute[0]
    return "lib"


OUTPUTS = set()


INLINE_MOD = re.compile(r"(?<![\w$])mod\s+([A-Za-z_]\w*)\s*\{")


def inline_modules(stripped):
    """(start, end, name) of each `mod NAME { .. }` written inside the file."""
    found = []
    for m in INLINE_MOD.finditer(stripped):
        depth, j = 1, m.end()
        while j < len(stripped) and depth:
            depth += {"{": 1, "}": -1}.get(stripped[j], 0)
            j += 1
        found.append((m.end(), j, m.group(1)))
    return found


def rust_edges(rel, text, macros):
    """(line, target tier, written path) for every path and mod line of one file."""
    stripped = strip_rust(text)
    inline = inline_modules(stripped)
    edges = []
    for m in PATH_START.finditer(stripped):
        here = module_path(rel) + [name for start, end, name in inline if start <= m.start() < end]
        base = [] if m.group(1) == "crate" else list(here)
        pos, supers = m.end(), 1 if m.group(1) == "super" else 0
        while True:
            more = re.match(r"\s*super\s*::", stripped[pos:])
            if not more:
                break
            supers, pos = supers + 1, pos + more.end()
        if supers:
            base = base[: max(len(base) - supers, 0)]
        line = stripped.count("\n", 0, m.start()) + 1
        for segments, is_macro in path_leaves(stripped, pos):
            written = "::".join([m.group(1)] + ["super"] * max(supers - 1, 0) + segments)
            edges.append((line, target_tier(base + segments, is_macro, macros), written))
    for m in MOD_LINE.finditer(stripped):
        line = stripped.count("\n", 0, m.start()) + 1
        boundary = max(stripped.rfind(c, 0, m.start()) for c in ";{}")
        attr = re.search(r'#\[path\s*=\s*"([^"]*)"\s*\]', text[boundary + 1:m.start()])
        directory = os.path.dirname(rel)
        if attr:
            target = os.path.normpath(os.path.join(directory, attr.group(1)))
        else:
            if not re.search(r"(^|/)(mod|lib)\.rs$", rel):
                directory = rel[:-3]
            target = os.path.join(directory, m.group(1) + ".rs")
        if target.startswith(".."):
            continue
        edges.append((line, tier_of_file(target), "mod " + m.group(1)))
    return edges


def rust_violations(files):
    """files: {path relative to src: text}. The upward edges as printable lines."""
    OUTPUTS.clear()
    OUTPUTS.update(tier_of_file(rel) for rel in files if tier_of_file(rel) not in RUST_RANKS)
    macros = {}
    for rel, text in files.items():
        for name in MACRO_DEF.findall(strip_rust(text)):
            macros[name] = tier_of_file(rel)
    found = []
    for rel in sorted(files):
        source = tier_of_file(rel)
        for line, target, written in rust_edges(rel, files[rel], macros):
            if points_up(source, target):
                found.append(f"{RUST_SRC}/{rel}:{line}: {source} -> {target} ({written})")
    return found


# ---- C++ -------------------------------------------------------------------------------------

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def cpp_tier(path):
    for prefix, name, level in CPP_TIERS:
        if path.startswith(prefix):
            return name, level
    return None


def cpp_violations(files):
    """files: {path relative to the root: text}."""
    found = []
    for path in sorted(files):
        source = cpp_tier(path)
        if source is None:
            continue
        for m in INCLUDE.finditer(files[path]):
            included = m.group(1)
            beside = os.path.normpath(os.path.join(os.path.dirname(path), included))
            if included not in files and beside in files:
                included = beside
            target = cpp_tier(included)
            if target and target[1] > source[1]:
                line = files[path].count("\n", 0, m.start()) + 1
                found.append(f"{path}:{line}: {source[0]} -> {target[0]} ({included})")
    return found


# ---- The reader's own cases ----------------------------------------------------------------------

TREE = ["lib.rs", "core/mod.rs", "kit/mod.rs", "console/mod.rs", "json/mod.rs", "testing/mod.rs", "log_bridge.rs"]
MACROS = "#[macro_export]\nmacro_rules! span { () => {}; }\n"
RUST_CASES = [
    # (file, text, the edges that must be reported)
    ("core/dispatch.rs", "use crate::kit::store::{Entry, Timing};", ["core -> kit (crate::kit::store::Entry)",
                                                                     "core -> kit (crate::kit::store::Timing)"]),
    ("kit/x.rs", "use crate::{core::span::Id, console::Console};", ["kit -> console (crate::console::Console)"]),
    ("core/x.rs", "use crate::{\n    kit::{store::Entry, stack},\n    testing,\n};",
     ["core -> kit (crate::kit::store::Entry)", "core -> kit (crate::kit::stack)", "core -> testing (crate::testing)"]),
    ("json/mod.rs", "pub use crate::console::Filter;", ["json -> console (crate::console::Filter)"]),
    ("core/x.rs", "pub(crate) use crate::testing::Recorder as R;", ["core -> testing (crate::testing::Recorder)"]),
    ("core/x.rs", "fn f() { let w = crate::kit::time::now(); }", ["core -> kit (crate::kit::time::now)"]),
    ("kit/x.rs", "fn f(l: crate::Level) {}", ["kit -> lib (crate::Level)"]),
    ("core/mod.rs", "use super::kit::store;", ["core -> kit (super::kit::store)"]),
    ("kit/printer.rs", "use super::super::console::Console;", ["kit -> console (super::super::console::Console)"]),
    ("kit/mod.rs", '#[path = "../console/x.rs"]\nmod x;', ["kit -> console (mod x)"]),
    ("core/x.rs", "// use crate::console::Console;\n/* crate::kit */ const S: &str = \"crate::kit::x\";", []),
    ("core/x.rs", "macro_rules! m { () => { $crate::console::init() }; }\nfn f<'a>(c: char) { crate::span!(); }", []),
    ("testing/mod.rs", "use crate::core::span::Id;\nuse crate::kit::stack::ThreadStacks;\nmod tests {\n    use super::*;\n}", []),
    ("testing/mod.rs", "mod tests {\n    use super::super::json;\n}", ["testing -> json (super::super::json)"]),
]
CPP_CASES = [
    ("src/expand/a.cpp", '#include "src/lib/item_fn.h"\n#include "syntax/token.h"\n#include <vector>',
     ["src/expand/a.cpp:1: src/expand -> src/lib (src/lib/item_fn.h)"]),
    ("syntax/x.def", '  #  include "src/attr/attr_symbols.def"', ["syntax/x.def:1: syntax -> src/attr (src/attr/attr_symbols.def)"]),
    ("tests/a_test.cpp", '#include "bridge/abi.h"', []),
    ("bridge/abi.cpp", '#include "src/lib/entry.h"\n#include "tools/quillow-expand/rustfmt.h"', []),
]


def self_test():
    failures = []
    for rel, text, expected in RUST_CASES:
        tree = {name: "" for name in TREE}
        tree.update({"core/macros.rs": MACROS, rel: text})
        got = [v.split(": ", 1)[1] for v in rust_violations(tree)]
        if got != expected:
            failures.append(f"{rel}: {text!r}\n    expected {expected}\n    got      {got}")
    for path, text, expected in CPP_CASES:
        got = cpp_violations({path: text})
        if got != expected:
            failures.append(f"{path}: {text!r}\n    expected {expected}\n    got      {got}")
    for failure in failures:
        print("check_tiers self-test: " + failure, file=sys.stderr)
    return not failures


def read_tree(top, suffixes):
    files = {}
    for directory, subdirs, names in os.walk(os.path.join(ROOT, top)):
        subdirs[:] = [d for d in subdirs if d not in ("target", "build") and not d.startswith("build-")]
        for name in names:
            if name.endswith(suffixes):
                full = os.path.join(directory, name)
                with open(full, encoding="utf-8") as f:
                    files[os.path.relpath(full, os.path.join(ROOT, top)).replace(os.sep, "/")] = f.read()
    return files


def main():
    if not self_test():
        return 2
    if sys.argv[1:] == ["--self-test"]:
        print("check_tiers: self-test passed")
        return 0
    cpp = {}
    for _, name, _ in CPP_TIERS:
        top = name.split("/")[0]
        cpp.update({f"{top}/{rel}": text for rel, text in read_tree(top, CPP_SUFFIXES).items()})
    found = rust_violations(read_tree(RUST_SRC, (".rs",))) + cpp_violations(cpp)
    for line in found:
        print(line)
    if found:
        print(f"check_tiers: {len(found)} import(s) point up a tier", file=sys.stderr)
        return 1
    print("check_tiers: every import points down a tier")
    return 0


if __name__ == "__main__":
    sys.exit(main())
