#!/usr/bin/env python3
"""Checks tests/parse/editions.txt against rustc, the oracle for what parses in each edition.

Every line `EDITIONS | ITEM` must list exactly the editions E for which
`rustc +nightly -Zparse-crate-root-only --edition E` accepts ITEM as a whole file. Exits 77
(skipped) when no nightly rustc is installed.
"""
import concurrent.futures
import os
import subprocess
import sys
import tempfile
from pathlib import Path

EDITIONS = ["2015", "2018", "2021", "2024"]
TABLE = Path(__file__).resolve().parent / "editions.txt"


def accepted(item):
    with tempfile.NamedTemporaryFile("w", suffix=".rs", delete=False) as f:
        f.write(item + "\n")
    try:
        return [e for e in EDITIONS
                if subprocess.run(["rustc", "+nightly", "-Zparse-crate-root-only", "--edition", e,
                                   "--crate-type", "lib", "-o", os.devnull, f.name],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL
                                  ).returncode == 0]
    finally:
        os.unlink(f.name)


def listed(editions):
    if editions == "all":
        return EDITIONS
    if editions == "none":
        return []
    return editions.split()


def main():
    try:
        subprocess.run(["rustc", "+nightly", "--version"], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
    except (OSError, subprocess.CalledProcessError):
        print("editions_oracle.py: no nightly rustc (rustup toolchain install nightly)")
        return 77
    cases = []
    for n, line in enumerate(TABLE.read_text().splitlines(), 1):
        if line.strip() and not line.startswith("#"):
            editions, item = line.split(" | ", 1)
            cases.append((n, listed(editions.strip()), item))
    with concurrent.futures.ThreadPoolExecutor(max_workers=6) as pool:
        results = list(pool.map(lambda c: accepted(c[2]), cases))
    wrong = 0
    for (n, want, item), got in zip(cases, results):
        if got != want:
            wrong += 1
            print(f"{TABLE.name}:{n}: rustc accepts {' '.join(got) or 'none'}, the table says "
                  f"{' '.join(want) or 'none'}: {item}")
    print(f"editions_oracle.py: {len(cases)} items, {wrong} listed wrongly")
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
