#!/usr/bin/env python3
"""Compile-fail cases: code that must not compile, checked against rustc's diagnostics.

A case is two files in tests/e2e/compile-fail/:

  NAME.rs        a library crate that uses `quillow` (e.g. `use quillow::instrument;`)
  NAME.expected  the diagnostics rustc must report, one per line:

                     error 3:9: mismatched types
                     warning 5:1: unused variable: `x`
                     note 4:5: the message of a note that has a location

                 LINE:COLUMN is the start of the diagnostic's primary span, 1-based. Errors and
                 warnings must match exactly, in order; a note line must match some note.
                 Blank lines and lines starting with `#` are ignored. The line

                     same-as-without-attribute

                 also compiles NAME.rs with every `#[instrument...]` attribute line (and the
                 `use quillow::instrument;` line) blanked, and requires the very same
                 diagnostics, notes included. The line `edition YEAR` compiles the case as that
                 edition of Rust instead of 2021.

The crate is compiled with the rustc that cargo uses, against the `quillow` crate and its macro
as `cargo build -p quillow` builds them. Usage: compile_fail.py [NAME...]; QUILLOW_UPDATE=1
rewrites the error/warning lines of each .expected from what rustc reports.
"""

import json
import os
import re
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
CASES = ROOT / "tests" / "e2e" / "compile-fail"
SAME_MODE = "same-as-without-attribute"
EDITION = re.compile(r"^edition (\d{4})$")
LINE = re.compile(r"^(error|warning|note) (\d+):(\d+): (.*)$")
ATTRIBUTE = re.compile(r"^\s*#\[(quillow::)?instrument\b")


def build_quillow():
    """Builds `quillow` and returns (its rlib, the deps folder holding the macro)."""
    cmd = ["cargo", "build", "-p", "quillow", "--message-format=json"]
    proc = subprocess.run(cmd, cwd=ROOT, stdout=subprocess.PIPE, text=True)
    if proc.returncode != 0:
        sys.exit("compile_fail.py: `cargo build -p quillow` failed")
    out = proc.stdout
    rlib = macro = None
    for line in out.splitlines():
        msg = json.loads(line) if line.startswith("{") else {}
        if msg.get("reason") != "compiler-artifact":
            continue
        name, files = msg["target"]["name"], msg["filenames"]
        if name == "quillow":
            rlib = next((f for f in files if f.endswith(".rlib")), None)
        elif name == "quillow_macros":
            macro = files[0]
    if rlib is None or macro is None:
        sys.exit("compile_fail.py: cargo reported no artifacts for quillow and its macro")
    return Path(rlib), Path(macro).parent


def read_expected(path):
    same, wanted, edition = False, [], "2021"
    for n, raw in enumerate(path.read_text().splitlines(), 1):
        line = raw.strip()
        if not line or line.startswith("#"):
            continue
        if line == SAME_MODE:
            same = True
            continue
        if EDITION.match(line):
            edition = EDITION.match(line)[1]
            continue
        m = LINE.match(line)
        if not m:
            sys.exit(f"{path}:{n}: not `KIND LINE:COLUMN: message`: {raw}")
        wanted.append((m[1], int(m[2]), int(m[3]), m[4]))
    return same, wanted, edition


def in_other_crate(span):
    """True for a span in a source file outside the end-to-end crate, such as the runtime's."""
    path = (ROOT / span["file_name"]).resolve()
    return CASES.parent not in path.parents


def primary(spans):
    """The primary span; one inside another crate's macro is followed out to the call that
    expanded it, the place rustc shows the programmer."""
    for s in spans:
        if s.get("is_primary"):
            while in_other_crate(s) and s.get("expansion"):
                s = s["expansion"]["span"]
            return s
    return None


def diagnostics(source, rlib, deps, edition):
    """rustc's diagnostics for `source` as (kind, line, column, message), notes included.

    Only diagnostics with a location in `source` count: the summary lines ("aborting due to
    ...", "N warnings emitted") have none.
    """
    rustc = os.environ.get("RUSTC", "rustc")
    with tempfile.TemporaryDirectory() as out:
        cmd = [rustc, "--edition", edition, "--crate-type", "lib", "--crate-name",
               source.stem.replace("-", "_"), "--error-format=json", "--emit=metadata",
               "--out-dir", out, "-L", f"dependency={deps}", "--extern", f"quillow={rlib}",
               str(source)]
        proc = subprocess.run(cmd, stderr=subprocess.PIPE, text=True)
    found = []
    for line in proc.stderr.splitlines():
        if not line.startswith("{"):
            continue
        d = json.loads(line)
        span = primary(d.get("spans", []))
        if span is None or d["level"] not in ("error", "warning"):
            continue
        found.append((d["level"], span["line_start"], span["column_start"], d["message"]))
        for child in d.get("children", []):
            s = primary(child.get("spans", []))
            if child["level"] == "note" and s is not None:
                found.append(("note", s["line_start"], s["column_start"], child["message"]))
    return proc.returncode, found


def without_attribute(text):
    lines = []
    for line in text.split("\n"):
        blank = ATTRIBUTE.match(line) or line.strip() == "use quillow::instrument;"
        lines.append("" if blank else line)
    return "\n".join(lines)


def show(items):
    return "\n".join(f"    {k} {l}:{c}: {m}" for k, l, c, m in items) or "    (none)"


def check(case, rlib, deps):
    """Returns a list of problems with one case (empty when it passes)."""
    expected_path = case.with_suffix(".expected")
    if not expected_path.exists():
        return [f"{expected_path.name} is missing"]
    same, wanted, edition = read_expected(expected_path)
    code, got = diagnostics(case, rlib, deps, edition)
    problems = []
    if code == 0 and any(k == "error" for k, *_ in wanted):
        problems.append("compiled without errors")
    main = [d for d in got if d[0] != "note"]
    if os.environ.get("QUILLOW_UPDATE") == "1":
        keep = [l for l in expected_path.read_text().splitlines() if not LINE.match(l.strip())]
        keep += [f"{k} {l}:{c}: {m}" for k, l, c, m in main]
        expected_path.write_text("\n".join(keep) + "\n")
        wanted = [w for w in wanted if w[0] == "note"] + main
    want_main = [w for w in wanted if w[0] != "note"]
    if main != want_main:
        problems.append(f"expected:\n{show(want_main)}\nrustc reported:\n{show(main)}")
    for note in (w for w in wanted if w[0] == "note"):
        if note not in got:
            problems.append(f"note not reported: {show([note]).strip()}")
    if same:
        with tempfile.TemporaryDirectory() as tmp:
            plain = Path(tmp) / case.name
            plain.write_text(without_attribute(case.read_text()))
            _, plain_got = diagnostics(plain, rlib, deps, edition)
        if plain_got != got:
            problems.append(f"differs from the same code without the attribute:\n"
                            f"  with:\n{show(got)}\n  without:\n{show(plain_got)}")
    return problems


def main(names):
    rlib, deps = build_quillow()
    cases = sorted(CASES.glob("*.rs"))
    if names:
        cases = [c for c in cases if c.stem in names]
    failed = 0
    for case in cases:
        problems = check(case, rlib, deps)
        print(f"compile-fail {case.stem}: {'FAILED' if problems else 'ok'}", flush=True)
        for p in problems:
            print("  " + p.replace("\n", "\n  "))
        failed += bool(problems)
    print(f"compile-fail: {len(cases) - failed} passed, {failed} failed")
    return 1 if failed or not cases else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
