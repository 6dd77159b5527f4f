#!/usr/bin/env python3
"""Follows the README's "Getting started" as a newcomer would: makes the crate it names with the
dependency lines it shows (pointed at this checkout), puts its program in src/main.rs, runs it
and compares what it prints with the output the README shows, with the times and durations
masked, which differ from run to run.

    python3 scripts/readme_example.py
"""

import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SECTION = "## Getting started"

TIMESTAMP = re.compile(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}Z")
DURATION = re.compile(r"(time\.(?:busy|idle))=[0-9.]+(?:ns|µs|ms|s)\b")


def section(readme):
    start = readme.index(SECTION)
    end = readme.find("\n## ", start + len(SECTION))
    return readme[start:] if end < 0 else readme[start:end]


def first_block(text, language):
    match = re.search(r"^```" + language + r"\n(.*?)^```$", text, re.S | re.M)
    if not match:
        sys.exit(f"the README's {SECTION} has no ```{language} block")
    return match.group(1)


def masked(output):
    return DURATION.sub(r"\1=DURATION", TIMESTAMP.sub("TIMESTAMP", output))


def main():
    with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as f:
        text = section(f.read())
    name = re.search(r"`cargo new (\w+)`", text).group(1)
    dependencies = first_block(text, "toml")
    runtime = os.path.join(ROOT, "crates", "quillow")
    # The README names the published version; here the crate is the one of this checkout.
    dependencies, replaced = re.subn(
        r'^quillow = .*$', f'quillow = {{ path = "{runtime}" }}', dependencies, flags=re.M
    )
    if replaced != 1:
        sys.exit("the dependency lines do not name quillow once")
    program = first_block(text, "rust")
    expected = first_block(text, "text")

    target = os.path.join(os.environ.get("CARGO_TARGET_DIR", os.path.join(ROOT, "target")),
                          "readme-example")
    with tempfile.TemporaryDirectory() as tmp:
        crate = os.path.join(tmp, name)
        os.makedirs(os.path.join(crate, "src"))
        with open(os.path.join(crate, "Cargo.toml"), "w", encoding="utf-8") as f:
            f.write(f'[package]\nname = "{name}"\nversion = "0.1.0"\nedition = "2021"\n\n')
            f.write(dependencies)
        with open(os.path.join(crate, "src", "main.rs"), "w", encoding="utf-8") as f:
            f.write(program)
        env = dict(os.environ, CARGO_TARGET_DIR=target)
        subprocess.run(["cargo", "build", "--quiet"], cwd=crate, env=env, check=True)
        # What the program prints by itself, without the variables that change it.
        for variable in ("QUILLOW_LOG", "RUST_LOG", "QUILLOW_SPAN_EVENTS"):
            env.pop(variable, None)
        run = subprocess.run([os.path.join(target, "debug", name)], env=env,
                             capture_output=True, text=True, check=True)
    got = run.stdout + run.stderr
    if masked(got) != masked(expected):
        print("the README shows:\n" + expected + "\nthe program printed:\n" + got)
        return 1
    print(f"the README's first example prints what the README shows ({len(got.splitlines())} lines)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
