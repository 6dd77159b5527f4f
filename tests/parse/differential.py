#!/usr/bin/env python3
"""Differential check of the parser against rustc, the oracle for what parses.

Takes Rust files (default: the standard library sources of rust-src), applies one small random
edit to each (a token deleted, duplicated or inserted), and asks both rustc
(`rustc +nightly -Zparse-crate-root-only --edition 2024`) and `quillow-expand --roundtrip`
whether the result parses. Prints every disagreement with the edit that caused it, and a
summary. Unedited files are checked too, so a file rustc accepts and we reject shows up.

    tests/parse/differential.py BUILD/quillow-expand [--samples N] [--seed S] [FILE...]
"""
import argparse
import concurrent.futures
import glob
import os
import random
import re
import subprocess
import sys
import tempfile

TOKEN = re.compile(r"[A-Za-z_][A-Za-z0-9_]*|\d+|::|->|=>|\.\.=|\.\.|&&|\|\||[;,.:=&|<>+\-*/!?#@]")
INSERTS = ["let", "mut", "&", "*", "::", "->", "=>", ",", ";", "..", "=", "+", "<", ">", "?",
           "as", "if", "else", "match", "move", "|", "async", "'a", "#", "!", ":", "."]


def rustc_accepts(path):
    r = subprocess.run(["rustc", "+nightly", "-Zparse-crate-root-only", "--edition", "2024",
                        "--crate-type", "lib", "-o", os.devnull, path],
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    return r.returncode == 0, r.stderr


def ours_accepts(tool, path):
    r = subprocess.run([tool, "--roundtrip", path], stdout=subprocess.DEVNULL,
                       stderr=subprocess.PIPE, text=True)
    return r.returncode == 0, r.stderr


def mutate(text, rng):
    tokens = [m for m in TOKEN.finditer(text)]
    if not tokens:
        return text, "none"
    t = rng.choice(tokens)
    kind = rng.randrange(3)
    if kind == 0:
        return text[:t.start()] + text[t.end():], "delete %r at %d" % (t.group(), t.start())
    if kind == 1:
        return text[:t.end()] + " " + t.group() + text[t.end():], "duplicate %r at %d" % (
            t.group(), t.start())
    ins = rng.choice(INSERTS)
    return text[:t.start()] + ins + " " + text[t.start():], "insert %r at %d" % (ins, t.start())


def check(job):
    tool, path, edit_seed = job
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    what = "unedited"
    if edit_seed is not None:
        text, what = mutate(text, random.Random(edit_seed))
    with tempfile.NamedTemporaryFile("w", suffix=".rs", delete=False) as tmp:
        tmp.write(text)
        name = tmp.name
    try:
        (r_ok, r_err), (q_ok, q_err) = rustc_accepts(name), ours_accepts(tool, name)
    finally:
        os.unlink(name)
    return path, what, r_ok, q_ok, r_err, q_err


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("tool")
    ap.add_argument("files", nargs="*")
    ap.add_argument("--samples", type=int, default=300)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--jobs", type=int, default=4)
    args = ap.parse_args()
    files = args.files or sorted(glob.glob("/usr/src/rustc-*/library/**/*.rs", recursive=True))
    rng = random.Random(args.seed)
    jobs = [(args.tool, rng.choice(files), rng.randrange(1 << 30)) for _ in range(args.samples)]
    agree = 0
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as ex:
        for path, what, r_ok, q_ok, r_err, q_err in ex.map(check, jobs):
            if r_ok == q_ok:
                agree += 1
                continue
            first = (r_err if not r_ok else q_err).strip().splitlines()[:2]
            print("%s [%s]: rustc %s, ours %s: %s" % (path, what, "accepts" if r_ok else "rejects",
                                                     "accepts" if q_ok else "rejects",
                                                     " | ".join(first)))
    print("%d passed, %d failed" % (agree, len(jobs) - agree))
    return 0 if agree == len(jobs) else 1


if __name__ == "__main__":
    sys.exit(main())
