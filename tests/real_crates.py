#!/usr/bin/env python3
"""Puts #[instrument] on every function of Debian's packaged crate sources and compiles them.

Each crate is copied twice under target/real-crates/: once as it is and once with
`#[::quillow::instrument(skip_all)]` written before every function that has a body (plain
`#[::quillow::instrument]` where every parameter is of a type recorded as a value), functions
that `macro_rules!` transcribers write included. Both copies get `quillow` as a dependency and
`extern crate quillow;`, and are checked with `cargo check`; every diagnostic that only the
instrumented copy has (by level, code, message, file and line: the attribute is written on the
line of the function, so lines stay) is a finding. Left alone: `const fn`s (the attribute
refuses them), functions in a `macro_rules!` matcher or in the input of a macro invocation (whose
matcher may not take an attribute there) and bodiless declarations.

Usage: real_crates.py [CRATE...]   (default: the crates of CRATES; any packaged crate may be named)
Exits non-zero when a crate has a finding, is not packaged here, or its unmodified copy does not
build. QUILLOW_REAL_CRATES_ARGS, _RUST and _CLIPPY (below) make it a probe.
"""

import json
import os
import re
import shutil
import subprocess
import sys
from collections import Counter
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
SOURCES = Path(os.environ.get("QUILLOW_CRATE_SOURCES", "/usr/share/cargo/registry"))
WORK = ROOT / "target" / "real-crates"

# Crate name -> features to check with besides the defaults. Crates of every edition, with and
# without dependencies (which come from the same packaged sources).
CRATES = {
    "itoa": [],
    "memchr": [],
    "cfg-if": [],
    "either": [],
    "byteorder": [],
    "lazy_static": [],
    "bitflags": [],
    "unicode-ident": [],
    "proc-macro2": [],
    "quote": [],
    "syn": ["full", "visit", "visit-mut", "fold", "extra-traits"],
    "log": ["std", "kv_unstable"],
    "libc": ["extra_traits"],
    "regex-syntax": [],
    "scopeguard": [],
    "smallvec": ["write", "union", "const_generics"],
    "once_cell": [],
    "humantime": [],
    "fallible-iterator": [],
    "crc32fast": [],
    "termcolor": [],
    "version_check": [],
    "autocfg": [],
    "memoffset": [],
    "aho-corasick": [],
    "regex": [],
    "anyhow": [],
    "tiny-keccak": ["sha3", "keccak", "shake"],
    "serde": ["derive", "rc"],
    "serde_derive": [],
    "hashbrown": ["raw", "rayon", "serde"],
    "indexmap": ["rayon", "serde"],
    "rayon-core": [],
    "rayon": [],
    "bumpalo": ["collections", "boxed"],
    "cc": [],
}

# Parameter types recorded as values: a function taking only these gets the attribute without
# skip_all, so its parameters are recorded.
VALUE_TYPES = {
    "bool", "char", "str", "String", "f32", "f64",
    "u8", "u16", "u32", "u64", "u128", "usize", "i8", "i16", "i32", "i64", "i128", "isize",
}

# QUILLOW_REAL_CRATES_ARGS="ret" (or "", "err", ...): a probe, not part of the test command. Every
# function gets #[instrument(ARGS)], so parameters and values are recorded whatever their types,
# and an error that a type lacks the Debug or Display the recording needs is expected.
PROBE_ARGS = os.environ.get("QUILLOW_REAL_CRATES_ARGS")
NOT_RECORDABLE = re.compile(r"implement `(std::fmt::|core::fmt::)?(Debug|Display)`|to implement `Value`")

# QUILLOW_REAL_CRATES_RUST=/usr/bin: the folder of another cargo and rustc to check with.
RUST = os.environ.get("QUILLOW_REAL_CRATES_RUST")
# QUILLOW_REAL_CRATES_CLIPPY=1: clippy's lints instead of rustc's alone.
CLIPPY = os.environ.get("QUILLOW_REAL_CRATES_CLIPPY") == "1"

TOKEN = re.compile(
    r"""(?P<ws>\s+)
      | (?P<comment>//[^\n]*)
      | (?P<block>/\*)
      | (?P<raw>(?:br|cr|r)\#*")
      | (?P<str>(?:b|c)?"(?:[^"\\]|\\.)*")
      | (?P<char>b?'(?:[^'\\\n]|\\(?:x[0-9a-fA-F]{2}|u\{[0-9a-fA-F_]+\}|.))')
      | (?P<lifetime>'(?:r\#)?[A-Za-z_][A-Za-z0-9_]*)
      | (?P<ident>(?:r\#)?[A-Za-z_][A-Za-z0-9_]*)
      | (?P<num>[0-9][A-Za-z0-9_.]*)
      | (?P<punct>->|=>|::|>>=|<<=|>>|<<|>=|<=|==|!=|&&|\|\||\.\.=|\.\.\.|\.\.|.)
    """,
    re.S | re.X,
)


def tokenize(text):
    """The tokens of TEXT as (kind, text, offset), without whitespace and comments."""
    out, pos = [], 0
    while pos < len(text):
        m = TOKEN.match(text, pos)
        kind = m.lastgroup
        if kind == "block":  # nested block comments
            depth, pos = 1, m.end()
            while depth and pos < len(text):
                if text.startswith("/*", pos):
                    depth, pos = depth + 1, pos + 2
                elif text.startswith("*/", pos):
                    depth, pos = depth - 1, pos + 2
                else:
                    pos += 1
            continue
        if kind == "raw":
            hashes = m.group().count("#")
            end = text.index('"' + "#" * hashes, m.end()) + 1 + hashes
            out.append(("str", text[pos:end], pos))
            pos = end
            continue
        if kind not in ("ws", "comment"):
            out.append((kind, m.group(), pos))
        pos = m.end()
    return out


def match_groups(toks):
    """Index of the matching bracket for every bracket token."""
    pairs, stack = {}, []
    for i, (kind, t, _) in enumerate(toks):
        if kind != "punct":
            continue
        if t in "([{":
            stack.append(i)
        elif t in ")]}" and stack:
            j = stack.pop()
            pairs[i], pairs[j] = j, i
    return pairs


def matcher_tokens(toks, pairs):
    """Indices of the tokens inside macro_rules! matchers, where no attribute may go."""
    inside = set()
    for i in range(len(toks) - 3):
        if toks[i][1] != "macro_rules" or toks[i + 1][1] != "!":
            continue
        j = i + 3 if toks[i + 2][0] == "ident" else i + 2
        if j >= len(toks) or j not in pairs:
            continue
        end, k = pairs[j], j + 1
        while k < end and k in pairs:  # rules: (matcher) => {transcriber} ;
            inside.update(range(k, pairs[k] + 1))
            k = pairs[k] + 1
            if k < end and toks[k][1] == "=>" and k + 1 in pairs:
                k = pairs[k + 1] + 1
            if k < end and toks[k][1] == ";":
                k += 1
    return inside


def invocation_tokens(toks, pairs):
    """Indices of the tokens inside macro invocations, whose matchers may not take an attribute
    before `fn`; cfg_if!, which passes its items through, excepted."""
    inside = set()
    for i in range(1, len(toks) - 1):
        if toks[i][1] == "!" and toks[i - 1][0] == "ident" and i + 1 in pairs:
            if toks[i - 1][1] not in ("macro_rules", "cfg_if"):
                inside.update(range(i + 1, pairs[i + 1] + 1))
    return inside


def item_start(toks, pairs, i):
    """Index of the first token of the function item whose `fn` is at I, or None for a const fn."""
    j = i
    while j > 0:
        kind, t, _ = toks[j - 1]
        if t == "const":
            return None
        if t in ("unsafe", "async", "extern", "default", "safe", "pub") or kind == "str":
            j -= 1
        elif t == ")" and toks[pairs.get(j - 1, 0) - 1][1] == "pub":
            j = pairs[j - 1]
        elif kind == "ident" and j > 1 and toks[j - 2][1] == "$":  # a $vis fragment
            j -= 2
        elif t in ("*", "?") and toks[j - 2][1] == ")" and pairs.get(j - 2) == j - 5:
            return None  # `$($constness)*`, qualifiers that may well be `const`
        else:
            break
    return j


def body_kind(toks, pairs, i):
    """'body', 'none' (ends in `;`) or 'fragment' (a `$block` or the end of the group)."""
    k, angle = i + 2, 0
    while k < len(toks):
        t = toks[k][1]
        if t == "<":
            angle += 1
        elif t == ">" and angle:
            angle -= 1
        elif t == ">>" and angle:
            angle = max(0, angle - 2)
        elif t == "{" and not angle:
            return "body"
        elif t == ";" and not angle:
            return "none"
        elif t in ("}", ")", "]"):  # the end of the group around the function
            break
        if t in "([{" and k in pairs:
            k = pairs[k]
        k += 1
    return "fragment"


def value_params(toks, pairs, i):
    """Whether every parameter of the function at I is of a type recorded as a value."""
    k = i + 2
    if toks[k][1] == "<":
        return False  # generic parameters may be anything
    if toks[k][1] != "(" or k not in pairs:
        return False
    params = toks[k + 1:pairs[k]]
    if not params:
        return False
    groups, cur = [], []
    for kind, t, _ in params:
        if t == ",":
            groups.append(cur)
            cur = []
        else:
            cur.append((kind, t))
    if cur:
        groups.append(cur)
    for g in groups:
        if len(g) < 3 or g[0][0] != "ident" or g[1][1] != ":" or g[0][1] in ("self", "mut"):
            return False
        ty = [t for kind, t in g[2:] if t != "&" and kind != "lifetime"]
        if len(ty) != 1 or ty[0] not in VALUE_TYPES:
            return False
    return True


def instrument_text(text):
    """TEXT with the attribute before every function; returns (text, functions instrumented)."""
    toks = tokenize(text)
    pairs = match_groups(toks)
    skip = matcher_tokens(toks, pairs) | invocation_tokens(toks, pairs)
    inserts = []
    for i, (kind, t, _) in enumerate(toks):
        if t != "fn" or i in skip or i + 2 >= len(toks):
            continue
        nxt = toks[i + 1]
        named = nxt[0] == "ident" or (nxt[1] == "$" and toks[i + 2][0] == "ident")
        if not named:
            continue  # a function pointer type
        start = item_start(toks, pairs, i)
        if start is None or body_kind(toks, pairs, i + (nxt[1] == "$")) == "none":
            continue
        if PROBE_ARGS is not None:
            attr = "#[::quillow::instrument(%s)]" % PROBE_ARGS
        elif nxt[1] != "$" and value_params(toks, pairs, i):
            attr = "#[::quillow::instrument]"
        else:
            attr = "#[::quillow::instrument(skip_all)]"
        inserts.append((toks[start][2], attr + " "))
    for offset, attr in reversed(inserts):
        text = text[:offset] + attr + text[offset:]
    return text, len(inserts)


def copy_crate(src, dst, instrument, features):
    """Copies the crate at SRC to DST, ready to check; returns the functions instrumented."""
    shutil.rmtree(dst, ignore_errors=True)
    shutil.copytree(src, dst, ignore=shutil.ignore_patterns(".cargo-checksum.json", "target"))
    manifest = dst / "Cargo.toml"
    text = manifest.read_text(encoding="utf-8")
    # Dev-dependencies, benches, tests and examples are not checked and may not be packaged.
    sections = re.split(r"(?m)^(?=\[)", text)
    keep = [s for s in sections
            if not re.match(r"\[(\[(bench|test|example)\]\]|(target\.[^\]]*\.)?dev-dependencies)", s)]
    # Optional dependencies that Debian does not package go, with the features naming them.
    missing = set()
    for s in list(keep):
        dep = re.match(r"\[(?:target\.[^\]]*\.)?dependencies\.([\w-]+)\]", s)
        package = re.search(r'(?m)^package = "([^"]+)"', s)
        if dep and "optional = true" in s and crate_source((package or dep).group(1)) is None:
            missing.add(dep.group(1))
            keep.remove(s)
    for n, s in enumerate(keep):
        if s.startswith("[features]") and missing:
            names = "|".join(map(re.escape, missing))
            keep[n] = re.sub(r'"(?:dep:)?(?:%s)(?:\??/[^"]*)?",?\s*' % names, "", s)
    lib = re.search(r'(?ms)^\[lib\][^\[]*?^path = "([^"]+)"', text)
    root = dst / (lib.group(1) if lib else "src/lib.rs")
    text = "".join(keep).rstrip() + "\n\n[dependencies.quillow]\npath = %s\n\n[workspace]\n" % (
        json.dumps(str(ROOT / "crates" / "quillow")))
    manifest.write_text(text, encoding="utf-8")
    count = 0
    for path in sorted((dst / "src").rglob("*.rs")) + ([root] if "src" not in root.parts else []):
        code = path.read_text(encoding="utf-8")
        if instrument:
            code, n = instrument_text(code)
            count += n
        if path == root:
            code += "\n#[allow(unused_extern_crates)]\nextern crate quillow;\n"
        path.write_text(code, encoding="utf-8")
    return count


def check(crate_dir, features):
    """Runs cargo check; returns (ok, Counter of diagnostics, their rendered texts)."""
    cmd = [os.path.join(RUST, "cargo") if RUST else "cargo", "clippy" if CLIPPY else "check", "--lib", "--message-format=json", "--quiet", "-j", "6"]
    if features:
        cmd += ["--features", ",".join(features)]
    # Lints capped at warnings: old crates deny lints that newer compilers added, and a warning
    # that only the instrumented copy has is a finding all the same.
    # Each copy has a target folder of its own: cargo names a workspace's own package by its path
    # relative to the workspace, so both copies would share one fingerprint and the second check
    # would find the first one's result fresh.
    target = WORK / ("target-" + crate_dir.parent.name + ("-" + RUST.replace("/", "-") if RUST else "")
                     + ("-clippy" if CLIPPY else ""))
    env = dict(os.environ, CARGO_TARGET_DIR=str(target), RUSTFLAGS="--cap-lints=warn")
    if RUST:
        env["RUSTC"] = os.path.join(RUST, "rustc")
    proc = subprocess.run(cmd, cwd=crate_dir, env=env, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, text=True)
    diags, rendered = Counter(), {}
    for line in proc.stdout.splitlines():
        msg = json.loads(line) if line.startswith("{") else {}
        m = msg.get("message")
        if msg.get("reason") != "compiler-message" or not m:
            continue
        if Path(msg["manifest_path"]).parent != crate_dir:
            continue  # a dependency's own warnings
        if m["level"] not in ("error", "warning") or m["message"].startswith("aborting"):
            continue
        span = next((s for s in m["spans"] if s["is_primary"]), None)
        where = (span["file_name"], span["line_start"]) if span else ("", 0)
        key = (m["level"], (m.get("code") or {}).get("code"), m["message"], *where)
        diags[key] += 1
        rendered.setdefault(key, m.get("rendered") or m["message"])
    return proc.returncode == 0, diags, rendered, proc.stderr


def crate_source(name):
    found = sorted(SOURCES.glob(name + "-[0-9]*"), key=lambda p: [
        int(x) if x.isdigit() else x for x in re.split(r"[.-]", p.name[len(name) + 1:])])
    return found[-1] if found else None


# The rewriter on its own: each text with `@` where the attribute must go (skip_all unless the
# parameters are values, written `@@`), so a fault shows as a missed or a misplaced function
# rather than as a compile error or a silently smaller check.
REWRITES = [
    ("@pub fn a(x: &T) {} @pub(crate) fn b(&self) {} @pub(in crate::m) unsafe fn c() {}", None),
    ("@async fn a() {} @unsafe extern \"C\" fn b() {} @@fn c(n: u8, s: &'a str) -> u8 { n }", None),
    ("const fn a() {} pub const unsafe fn b() {} trait T { fn c(); @fn d() {} }", None),
    ("extern \"C\" { fn a(x: u8); } type F = fn(u8) -> u8; fn b() -> Foo<{ N }> ;", None),
    ("// fn a() {}\n/* fn /* b() {} */ */ const S: &str = \"fn c() {}\"; let r = r#\"fn d() {}\"#;", None),
    ("@fn a<'a>(c: char) where T: Fn() -> u8 { let x = '{'; fn_like!(fn b() {}) }", None),
    ("macro_rules! m { ($v:vis fn $n:ident) => { @$v fn $n() {} @pub fn g() $b }; }", None),
    ("macro_rules! m { () => { pub $($c)* fn n() {} fn $n(&self) -> u8; } }", None),
    ("cfg_if! { if #[cfg(x)] { @fn a() {} } else { @fn a() {} } }", None),
]


def self_test():
    """Checks the rewriter against REWRITES; returns the number of cases that failed."""
    failed = 0
    for expected, _ in REWRITES:
        text = expected.replace("@@", "").replace("@", "")
        want = expected.replace("@@", "#[::quillow::instrument] ").replace(
            "@", "#[::quillow::instrument(skip_all)] ")
        got, count = instrument_text(text)
        if got != want or count != expected.count("@") - expected.count("@@"):
            print(f"rewriter: {text!r}\n  expected {want!r}\n  got      {got!r}")
            failed += 1
    return failed


def main(names):
    failed, total = [], 0
    if PROBE_ARGS is None and self_test():
        return 1
    for name in names or CRATES:
        src = crate_source(name)
        if src is None:
            print(f"{name}: not in {SOURCES} (scripts/test.sh installs its package)")
            failed.append(name)
            continue
        features = CRATES.get(name, [])
        plain_dir, inst_dir = WORK / "plain" / name, WORK / "instrumented" / name
        copy_crate(src, plain_dir, False, features)
        count = copy_crate(src, inst_dir, True, features)
        ok, base, _, err = check(plain_dir, features)
        if not ok:
            print(f"{name}: does not build unmodified here:\n{err[-2000:]}")
            failed.append(name)
            continue
        _, diags, rendered, _ = check(inst_dir, features)
        new = diags - base
        expected = 0
        if PROBE_ARGS is not None:
            kept = Counter({k: v for k, v in new.items()
                            if k[1] != "E0277" or not NOT_RECORDABLE.search(rendered[k])})
            expected, new = sum((new - kept).values()), kept
        total += count
        print(f"{src.name}: {count} functions instrumented, {sum(new.values())} new diagnostics"
              + (f" ({expected} more of values without Debug or Display)" if expected else ""))
        for key in sorted(new, key=str):
            print("  " + rendered[key].rstrip().replace("\n", "\n  "))
        if new:
            failed.append(name)
    print(f"{total} functions instrumented; findings in: {', '.join(failed) or 'none'}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
