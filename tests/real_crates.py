#!/usr/bin/env python3
"""Puts #[instrument] on every function of Debian's packaged crate sources and compiles them.

Each crate is copied twice under target/real-crates/: once as it is and once with
`#[::quillow::instrument(skip_all)]` written before every function that has a body (plain
`#[::quillow::instrument]` where every parameter is of a type recorded as a value), functions
that `macro_rules!` transcribers write included. Both copies get `quillow` as a dependency and
`extern crate quillow;`, and are checked with `cargo clippy` (clippy's default lints and the
crate's own lint settings), or `cargo check` where the cargo has no clippy; every diagnostic that
only the instrumented copy has is a finding: a lint by its name, an error also by its message,
both by file and line (the attribute is written on the line of the function, so lines stay).
Left alone: `const fn`s (the attribute refuses them), functions in a `macro_rules!` matcher or in
the input of a macro invocation (whose matcher may not take an attribute there) and bodiless
declarations.

tests/real_crates/lints/ is a crate of our own, checked first like the packaged ones: functions
whose instrumented form drew lints that the plain one does not. A function written there with its
own `#[::quillow::instrument(...)]` keeps it, and the plain copy has it blanked out. Its plain
copy must also report the lint it carries on purpose (FIXTURE_CANARY), so that a run where
clippy's lints do not come through fails rather than passes.

Usage: real_crates.py [CRATE...]   (default: the crates of CRATES; any packaged crate may be named)
Exits non-zero when a crate has a finding, is not packaged here, or its unmodified copy does not
build, and when rustc fails on either copy without an error to compare (killed by a signal, an
internal compiler error, a failure with no message). QUILLOW_REAL_CRATES_ARGS and _RUST (below)
make it a probe; QUILLOW_REAL_CRATES_CLIPPY=0 leaves clippy out.
"""

import json
import os
import re
import shutil
import subprocess
import sys
from collections import Counter
from concurrent.futures import ThreadPoolExecutor
from dataclasses import dataclass
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
SOURCES = Path(os.environ.get("QUILLOW_CRATE_SOURCES", "/usr/share/cargo/registry"))
WORK = ROOT / "target" / "real-crates"

# Crates of our own, checked like the packaged ones: name -> folder.
FIXTURES = {"lints": ROOT / "tests" / "real_crates" / "lints"}
# The lint a fixture's plain copy must report, written there on purpose.
FIXTURE_CANARY = {"lints": "clippy::needless_return"}

# Crate name -> features to check with besides the defaults. Crates of every edition, with and
# without dependencies (which come from the same packaged sources).
CRATES = {
    "lints": [],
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
# Rust 1.63 says "required because of the requirements on the impl of `Debug` for `X`", later
# compilers "required for `X` to implement `Debug`"; the paths are std's or core's.
NOT_RECORDABLE = re.compile(
    r"implement `((std|core)::fmt::)?(Debug|Display)`|to implement `Value`"
    r"|requirements on the impl of `(((std|core)::fmt::)?(Debug|Display)|Value)` for")

# QUILLOW_REAL_CRATES_RUST=/usr/bin: the folder of another cargo and rustc to check with.
RUST = os.environ.get("QUILLOW_REAL_CRATES_RUST")
CARGO = os.path.join(RUST, "cargo") if RUST else "cargo"
# QUILLOW_REAL_CRATES_CLIPPY=0: rustc's diagnostics alone, without clippy's lints.
CLIPPY_WANTED = os.environ.get("QUILLOW_REAL_CRATES_CLIPPY", "1") != "0"
# The attribute goes after a function's doc comments, so clippy reports an empty line after them
# as one after an attribute: the same finding of the crate's own text, under another name.
SAME_LINT = {"clippy::empty_line_after_outer_attr": "clippy::empty_line_after_doc_comments"}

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


def own_attributes(toks, pairs):
    """(first, last) token indices of the `#[::quillow::instrument...]` attributes in TOKS."""
    found = []
    for i in range(len(toks) - 1):
        if toks[i][1] != "#" or toks[i + 1][1] != "[" or i + 1 not in pairs:
            continue
        path = [t for _, t, _ in toks[i + 2:pairs[i + 1]]]
        path = path[1:] if path[:1] == ["::"] else path
        if path[:3] == ["quillow", "::", "instrument"] and path[3:4] in ([], ["("]):
            found.append((i, pairs[i + 1]))
    return found


def without_own_attributes(text):
    """TEXT with its own quillow attributes blanked out, lines and columns kept."""
    if "quillow" not in text:
        return text
    toks = tokenize(text)
    for first, last in own_attributes(toks, match_groups(toks)):
        start, end = toks[first][2], toks[last][2] + 1
        text = text[:start] + re.sub(r"[^\n]", " ", text[start:end]) + text[end:]
    return text


def instrument_text(text):
    """TEXT with the attribute before every function that has none of its own; returns (text,
    functions given the attribute)."""
    toks = tokenize(text)
    pairs = match_groups(toks)
    skip = matcher_tokens(toks, pairs) | invocation_tokens(toks, pairs)
    for _, last in own_attributes(toks, pairs):
        skip.add(next((k for k in range(last, len(toks)) if toks[k][1] == "fn"), last))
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
        else:
            code = without_own_attributes(code)
        if path == root:
            code += "\n#[allow(unused_extern_crates)]\nextern crate quillow;\n"
        path.write_text(code, encoding="utf-8")
    return count


@dataclass
class Check:
    """What one `cargo check` or `cargo clippy` of a copy gave."""

    ok: bool  # cargo exited with 0
    diags: Counter  # diagnostic keys
    rendered: dict  # key -> the compiler's text for it
    failure: str | None  # how rustc failed without an error to compare
    stderr: str


def check(crate_dir, features, clippy):
    """Runs cargo check, or cargo clippy with CLIPPY, on the copy at CRATE_DIR."""
    cmd = [CARGO, "clippy" if clippy else "check", "--lib", "--message-format=json", "--quiet",
           "-j", "6"]
    if features:
        cmd += ["--features", ",".join(features)]
    # Lints capped at warnings: old crates deny lints that newer compilers added, and a warning
    # that only the instrumented copy has is a finding all the same.
    # Each copy has a target folder of its own: cargo names a workspace's own package by its path
    # relative to the workspace, so both copies would share one fingerprint and the second check
    # would find the first one's result fresh.
    target = WORK / ("target-" + crate_dir.parent.name + ("-" + RUST.replace("/", "-") if RUST else "")
                     + ("-clippy" if clippy else ""))
    env = dict(os.environ, CARGO_TARGET_DIR=str(target), RUSTFLAGS="--cap-lints=warn")
    if RUST:
        env["RUSTC"] = os.path.join(RUST, "rustc")
    proc = subprocess.run(cmd, cwd=crate_dir, env=env, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, text=True)
    return read_check(crate_dir, proc.returncode, proc.stdout, proc.stderr)


def read_check(crate_dir, status, stdout, stderr):
    """The Check of cargo's exit STATUS and its JSON messages on STDOUT."""
    diags, rendered, errors, crash = Counter(), {}, 0, None
    for line in stdout.splitlines():
        msg = json.loads(line) if line.startswith("{") else {}
        m = msg.get("message")
        if msg.get("reason") != "compiler-message" or not m:
            continue
        if m["level"].startswith("error: internal compiler error"):
            crash = crash or "internal compiler error: " + m["message"]
            continue
        if Path(msg["manifest_path"]).parent != crate_dir:
            continue  # a dependency's own warnings
        if m["level"] not in ("error", "warning") or m["message"].startswith("aborting"):
            continue
        errors += m["level"] == "error"
        code = (m.get("code") or {}).get("code")
        code = SAME_LINT.get(code, code)
        # A lint's message may name what it found; its name and place say which it is.
        lint = code is not None and not re.fullmatch(r"E\d{4}", code)
        span = next((s for s in m["spans"] if s["is_primary"]), None)
        where = (span["file_name"], span["line_start"]) if span else ("", 0)
        key = (m["level"], code, None if lint else m["message"], *where)
        diags[key] += 1
        rendered.setdefault(key, m.get("rendered") or m["message"])
    if crash is None and status != 0 and not errors:
        # Killed by a signal, or an error that went to standard error alone: nothing to compare.
        crash = "exit status %d without an error of the crate:\n%s" % (status, stderr_tail(stderr))
    return Check(status == 0, diags, rendered, crash, stderr)


def stderr_tail(text, lines=6):
    """The last lines of cargo's standard error, each cut short: the rustc command line that it
    repeats runs to thousands of characters, and its end says how rustc ended."""
    return "\n".join(line if len(line) <= 300 else line[:100] + " ... " + line[-180:]
                     for line in text.rstrip().splitlines()[-lines:])


def has_clippy():
    if RUST:  # that folder's own clippy: cargo would run any cargo-clippy on PATH
        return os.access(os.path.join(RUST, "cargo-clippy"), os.X_OK)
    return subprocess.run([CARGO, "clippy", "--version"], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode == 0


def crate_source(name):
    if name in FIXTURES:
        return FIXTURES[name]
    found = sorted(SOURCES.glob(name + "-[0-9]*"), key=lambda p: [
        int(x) if x.isdigit() else x for x in re.split(r"[.-]", p.name[len(name) + 1:])])
    return found[-1] if found else None


def not_recordable(key, rendered):
    """Whether the diagnostic is the error of a recorded value without the Debug or Display
    that its recording needs, in the wording of any supported compiler."""
    return key[1] == "E0277" and NOT_RECORDABLE.search(rendered) is not None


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
    ("#[::quillow::instrument(ret)] pub fn a() {} @fn b() {} #[quillow::instrument] fn c() {}", None),
]


# The plain copy of a function with its own attribute: (text, the part that must be blanked out).
BLANKS = [
    ("#[::quillow::instrument(ret)]\nfn a() {}", "#[::quillow::instrument(ret)]"),
    ('fn a() {} #[quillow::instrument(fields(s = "]"))] fn b() {}',
     '#[quillow::instrument(fields(s = "]"))]'),
    ("#[instrument] fn a() {} #[quillow::instrumented] fn b() {}", None),
]

# The errors of a value recorded without the trait its recording needs, as the probes expect
# them: (code, rendered text, whether it is one), in each supported compiler's words.
RECORDING_ERRORS = [
    ("E0277", "error[E0277]: `Foo` doesn't implement `std::fmt::Debug`", True),
    ("E0277", "= note: required for `&T` to implement `Value`", True),
    ("E0277", "= note: required for `Cell<T>` to implement `core::fmt::Display`", True),
    ("E0277", "= note: required because of the requirements on the impl of `core::fmt::Debug` "
     "for `EntryRef<'_, K, V>`", True),
    ("E0277", "= note: required because of the requirements on the impl of `Value` for "
     "`DebugValue<&&Cell<T>>`", True),
    ("E0277", "error[E0277]: `T` cannot be sent between threads safely", False),
    ("E0599", "the method `fmt` exists but its trait bounds were not satisfied: `Debug`", False),
]


def compiler_message(level, message, manifest="/c/Cargo.toml", code=None):
    """One line of cargo's JSON output: a diagnostic of the crate whose manifest is MANIFEST."""
    return json.dumps({"reason": "compiler-message", "manifest_path": manifest, "message": {
        "level": level, "message": message, "code": code and {"code": code}, "rendered": message,
        "spans": [{"is_primary": True, "file_name": "src/lib.rs", "line_start": 3}]}})


# How a check ends: (exit status, cargo's JSON lines, whether rustc failed in a way that the
# diagnostics do not show). SIGABRT leaves cargo's status 101 and no message of the crate; an
# internal compiler error fails even after errors of the crate.
ENDINGS = [
    (0, [compiler_message("warning", "unused variable", code="unused_variables")], False),
    (101, [compiler_message("error", "mismatched types", code="E0308")], False),
    (101, [compiler_message("warning", "unused variable", code="unused_variables")], True),
    (101, [], True),
    (101, [compiler_message("error", "a dependency's error", manifest="/dep/Cargo.toml")], True),
    (101, [compiler_message("error: internal compiler error", "unexpected panic"),
           compiler_message("error", "aborting due to 1 previous error")], True),
    (101, [compiler_message("error", "mismatched types", code="E0308"),
           compiler_message("error: internal compiler error", "unexpected panic")], True),
]


def self_test():
    """Checks the rewriter against REWRITES and BLANKS, the reading of a check's end against
    ENDINGS and the probes' filter against RECORDING_ERRORS; returns the cases that failed."""
    failed = 0
    for expected, _ in REWRITES:
        text = expected.replace("@@", "").replace("@", "")
        want = expected.replace("@@", "#[::quillow::instrument] ").replace(
            "@", "#[::quillow::instrument(skip_all)] ")
        got, count = instrument_text(text)
        if got != want or count != expected.count("@") - expected.count("@@"):
            print(f"rewriter: {text!r}\n  expected {want!r}\n  got      {got!r}")
            failed += 1
    for text, blanked in BLANKS:
        want = text.replace(blanked, " " * len(blanked)) if blanked else text
        got = without_own_attributes(text)
        if got != want:
            print(f"plain copy: {text!r}\n  expected {want!r}\n  got      {got!r}")
            failed += 1
    for status, lines, expected in ENDINGS:
        got = read_check(Path("/c"), status, "\n".join(lines), "error: could not compile")
        if (got.failure is not None) != expected:
            print(f"check's end: status {status}, {lines!r}: failure {got.failure!r}")
            failed += 1
    for code, text, expected in RECORDING_ERRORS:
        if not_recordable(("error", code), text) != expected:
            print(f"recording error filter: {text!r} should {'' if expected else 'not '}match")
            failed += 1
    return failed


def check_crate(name, clippy, pool):
    """Checks crate NAME both ways; returns (functions instrumented, findings as text lines,
    Counter of the new lints by name), or None for a crate that cannot be checked here."""
    src = crate_source(name)
    if src is None:
        print(f"{name}: not in {SOURCES} (scripts/test.sh installs its package)")
        return None
    features = CRATES.get(name, [])
    plain_dir, inst_dir = WORK / "plain" / name, WORK / "instrumented" / name
    copy_crate(src, plain_dir, False, features)
    count = copy_crate(src, inst_dir, True, features)
    plain, inst = pool.map(lambda d: check(d, features, clippy), (plain_dir, inst_dir))
    if plain.failure or not plain.ok:
        errors = [text for key, text in plain.rendered.items() if key[0] == "error"]
        print(f"{name}: does not build unmodified here:\n"
              + (plain.failure or "".join(errors)[-4000:] or stderr_tail(plain.stderr, 30)))
        return None
    findings = []
    if inst.failure:
        findings.append(f"rustc failed on the instrumented copy of {name}: {inst.failure}")
    canary = FIXTURE_CANARY.get(name) if clippy else None
    if canary and not any(key[1] == canary for key in plain.diags):
        findings.append(f"the plain copy of {name} does not report {canary}, which it holds on "
                        "purpose: clippy's lints did not come through")
    new = inst.diags - plain.diags
    expected = 0
    if PROBE_ARGS is not None:
        kept = Counter({k: v for k, v in new.items() if not not_recordable(k, inst.rendered[k])})
        expected, new = sum((new - kept).values()), kept
    print(f"{src.name}: {count} functions instrumented, {sum(new.values())} new diagnostics"
          + (f" ({expected} more of values without Debug or Display)" if expected else ""))
    for key in sorted(new, key=str):
        findings.append(inst.rendered[key].rstrip())
    lints = Counter()
    for key, n in new.items():
        lints[key[1] or key[2]] += n
    return count, findings, lints


def main(names):
    failed, total, lints, crates_of = [], 0, Counter(), {}
    if PROBE_ARGS is None and self_test():
        return 1
    clippy = CLIPPY_WANTED and has_clippy()
    print("lints: rustc's and clippy's" if clippy else
          "lints: rustc's alone (" + ("QUILLOW_REAL_CRATES_CLIPPY=0" if not CLIPPY_WANTED
                                      else f"{CARGO} has no clippy") + ")")
    # The plain and the instrumented copy are checked at the same time, each in its own target
    # folder.
    with ThreadPoolExecutor(2) as pool:
        for name in names or CRATES:
            result = check_crate(name, clippy, pool)
            if result is None:
                failed.append(name)
                continue
            count, findings, new_lints = result
            total += count
            for text in findings:
                print("  " + text.replace("\n", "\n  "))
            for lint in new_lints:
                crates_of.setdefault(lint, []).append(name)
            lints += new_lints
            if findings:
                failed.append(name)
    for lint, n in lints.most_common():
        print(f"new {lint}: {n} in {', '.join(crates_of[lint])}")
    print(f"{total} functions instrumented; findings in: {', '.join(failed) or 'none'}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
