#!/usr/bin/env python3
"""What `#[instrument]` costs inside rustc, against baselines measured in the same run.

One generated crate (gen.py) is checked in six variants, interleaved round by round, and the
medians are compared:

  none             the functions without any attribute
  identity         an attribute that hands the item back (bench/baseline-macros)
  parse_and_print  an attribute that parses the function with the general-purpose syntax
                   libraries and prints it back (bench/baseline-macros)
  ours             `#[instrument]`
  expanded         the `ours` crate expanded by `quillow-expand --no-fmt`, without the attribute
  shape            `expanded` against a copy of the runtime whose `span!` and `event!` expand
                   to nothing: what the emitted code costs by its shape alone

The proc macros are built at cargo's default opt-level 0 and again at opt-level 3 (the
attribute variants run for both). Each run is rustc's own command for the crate, as `cargo
check -v` prints it, with `-Z time-passes` (through RUSTC_BOOTSTRAP=1); incremental
compilation is off. From the medians it prints, per function:

  the attribute's own cost   macro_expand_crate of ours - expanded, and of parse_and_print -
                             identity for the baseline, with their ratio
  the emitted code's cost    the whole check of expanded - none, against shape - none
  peak memory                rustc's maximum resident set, ours against identity

    measure.py [--functions N] [--rounds R] [--check]

--check only builds a small crate in the variants ours, expanded and shape, once: a quick proof
that the generator, the expander and the runtime copy fit together.
"""

import argparse
import os
import re
import shlex
import shutil
import statistics
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
HERE = Path(__file__).resolve().parent
VARIANTS = ["none", "identity", "parse_and_print", "ours", "expanded", "shape"]
# The variants whose cost depends on how the proc macros were optimised.
MACRO_VARIANTS = ["identity", "parse_and_print", "ours"]
PRELUDES = {
    "identity": "use baseline_macros::identity as instrument;",
    "parse_and_print": "use baseline_macros::parse_and_print as instrument;",
    "ours": "use quillow::instrument;",
}
ENV_WORD = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*=")
TIME_PASS = re.compile(r"^time:\s*([\d.]+);.*?\s(\S+)\s*$")


def run(cmd, **kw):
    proc = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, **kw)
    if proc.returncode != 0:
        sys.exit("measure.py: {} failed:\n{}".format(" ".join(map(str, cmd)), proc.stdout[-4000:]))
    return proc.stdout


def noop_runtime(dest):
    """A copy of the runtime crate named `quillow` whose `span!` and `event!` expand to nothing."""
    src = ROOT / "crates" / "quillow"
    if dest.exists():
        shutil.rmtree(dest)
    # The whole crate, so that what its manifest names (tests, examples, readme) is there.
    shutil.copytree(src, dest, symlinks=True, ignore=shutil.ignore_patterns("target"))
    manifest = (src / "Cargo.toml").read_text()
    manifest = manifest.replace('name = "quillow"', 'name = "quillow-noop"', 1)
    manifest = manifest.replace('path = "../.."', 'path = "{}"'.format(ROOT))
    manifest += '\n[lib]\nname = "quillow"\npath = "src/lib.rs"\n'
    (dest / "Cargo.toml").write_text(manifest)
    macros = dest / "src" / "core" / "macros.rs"
    text = macros.read_text()
    for name in ("span", "event"):
        text, n = re.subn(r"macro_rules! {} \{{".format(name), "macro_rules! __measured_{} {{".format(name), text)
        if n != 1:
            sys.exit("measure.py: cannot find `macro_rules! {}` in {}".format(name, macros))
    text += """
#[macro_export]
macro_rules! span { ($($t:tt)*) => { $crate::Span::none() }; }
#[macro_export]
macro_rules! event { ($($t:tt)*) => { () }; }
"""
    macros.write_text(text)


def write_workspace(ws, functions, expander):
    ws.mkdir(parents=True, exist_ok=True)
    noop_runtime(ws / "noop-quillow")
    deps = {
        "none": "",
        "identity": 'baseline-macros = {{ path = "{}" }}'.format(HERE.parent / "baseline-macros"),
        "ours": 'quillow = {{ path = "{}" }}'.format(ROOT / "crates" / "quillow"),
        "shape": 'quillow = { path = "../noop-quillow", package = "quillow-noop" }',
    }
    deps["parse_and_print"] = deps["identity"]
    deps["expanded"] = deps["ours"]
    for v in VARIANTS:
        crate = ws / v
        (crate / "src").mkdir(parents=True, exist_ok=True)
        (crate / "Cargo.toml").write_text(
            '[package]\nname = "v_{}"\nversion = "0.0.0"\nedition = "2021"\npublish = false\n\n'
            "[dependencies]\n{}\n".format(v, deps[v]))
    gen = [sys.executable, str(HERE / "gen.py"), str(functions)]
    run(gen + ["", str(ws / "none" / "src" / "lib.rs"), "--plain"])
    for v, prelude in PRELUDES.items():
        run(gen + [prelude, str(ws / v / "src" / "lib.rs")])
    expanded = run([str(expander), "--no-fmt", str(ws / "ours" / "src" / "lib.rs")])
    for v in ("expanded", "shape"):
        (ws / v / "src" / "lib.rs").write_text(expanded)
    (ws / "Cargo.toml").write_text(
        "[workspace]\nmembers = [{}]\nresolver = \"2\"\n".format(", ".join('"{}"'.format(v) for v in VARIANTS)))


def rustc_command(ws, target, variant, env):
    """The rustc command line cargo uses for the variant's crate (built once by this call)."""
    out = run(["cargo", "check", "-v", "-p", "v_" + variant], cwd=ws, env=dict(env, CARGO_TARGET_DIR=str(target)))
    for line in out.splitlines():
        line = line.strip()
        if line.startswith("Running `") and "--crate-name v_{} ".format(variant) in line:
            return line[len("Running `"):-1]
    sys.exit("measure.py: no rustc command for {} in:\n{}".format(variant, out[-3000:]))


def measure_once(command, cwd):
    """(wall seconds, peak resident KiB, {pass: seconds}) of one rustc run."""
    words = shlex.split(command)
    env = dict(os.environ, RUSTC_BOOTSTRAP="1")
    while words and ENV_WORD.match(words[0]):
        key, _, value = words.pop(0).partition("=")
        env[key] = value
    start = time.perf_counter()
    proc = subprocess.Popen(words + ["-Z", "time-passes"], cwd=cwd, env=env,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    output = proc.stdout.read()
    # Reaped here rather than by Popen, for the child's own resource usage.
    _, status, usage = os.wait4(proc.pid, 0)
    proc.returncode = os.waitstatus_to_exitcode(status)
    wall = time.perf_counter() - start
    if proc.returncode != 0:
        sys.exit("measure.py: rustc failed:\n" + output[-4000:])
    passes = {}
    for line in output.splitlines():
        m = TIME_PASS.match(line)
        if m:
            passes[m.group(2)] = passes.get(m.group(2), 0.0) + float(m.group(1))
    return wall, usage.ru_maxrss, passes


def offline_cargo_home():
    """The cargo home of scripts/offline_cargo.sh, which the other scripts use too: the
    baseline's crates come from Debian's packaged sources."""
    script = 'source "$1/scripts/offline_cargo.sh" && use_offline_cargo "$1" && echo "$CARGO_HOME"'
    out = subprocess.run(["bash", "-c", script, "bash", str(ROOT)], check=True,
                         stdout=subprocess.PIPE, text=True).stdout
    return out.strip().splitlines()[-1]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--functions", type=int, default=2000)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--check", action="store_true")
    parser.add_argument("--workdir", default=str(ROOT / "target" / "rustc-bench"))
    a = parser.parse_args()

    expander = Path(os.environ.get("QUILLOW_BUILD_DIR", ROOT / "build")) / "quillow-expand"
    if not expander.exists():
        sys.exit("measure.py: build quillow-expand first (cmake --build build)")
    ws = Path(a.workdir)
    env = dict(os.environ, CARGO_INCREMENTAL="0", CARGO_HOME=offline_cargo_home())
    if a.check:
        write_workspace(ws, 40, expander)
        target = Path(os.environ.get("CARGO_TARGET_DIR", ROOT / "target"))
        for v in ("ours", "expanded", "shape"):
            run(["cargo", "check", "--quiet", "-p", "v_" + v], cwd=ws, env=dict(env, CARGO_TARGET_DIR=str(target)))
        print("the generated crate checks with the attribute, expanded, and against the no-op runtime")
        return

    write_workspace(ws, a.functions, expander)
    opt3 = dict(env, CARGO_PROFILE_DEV_BUILD_OVERRIDE_OPT_LEVEL="3")
    runs = [("0", v, rustc_command(ws, ws / "target-o0", v, env)) for v in VARIANTS]
    runs += [("3", v, rustc_command(ws, ws / "target-o3", v, opt3)) for v in MACRO_VARIANTS]
    samples = {(o, v): [] for o, v, _ in runs}
    for r in range(a.rounds):
        for o, v, cmd in runs:
            samples[(o, v)].append(measure_once(cmd, ws))
        print("round {} of {} done".format(r + 1, a.rounds), file=sys.stderr)
    report(samples, a.functions)


def median(values):
    return statistics.median(values)


def report(samples, n):
    def wall(key):
        return median([s[0] for s in samples[key]])

    def rss(key):
        return median([s[1] for s in samples[key]])

    def pass_time(key, name):
        return median([s[2].get(name, 0.0) for s in samples[key]])

    us = 1e6 / n
    print("{} functions, {} rounds, medians; microseconds per function".format(n, len(samples[("0", "none")])))
    print("\n{:<18}{:>12}{:>14}{:>12}".format("variant", "check (s)", "expand (s)", "peak MiB"))
    for (o, v) in samples:
        print("{:<18}{:>12.3f}{:>14.3f}{:>12.0f}".format(
            "{} (O{})".format(v, o), wall((o, v)), pass_time((o, v), "macro_expand_crate"), rss((o, v)) / 1024))
    for o in ("0", "3"):
        mec = lambda v: pass_time((o if v in MACRO_VARIANTS else "0", v), "macro_expand_crate")
        ours = (mec("ours") - mec("expanded")) * us
        base = (mec("parse_and_print") - mec("identity")) * us
        floor = (mec("identity") - mec("none")) * us
        print("\nproc macros at opt-level {}:".format(o))
        print("  attribute's own cost (ours - expanded)        {:8.1f} us".format(ours))
        print("  baseline (parse_and_print - identity)         {:8.1f} us   ours / baseline = {:.3f}".format(
            base, ours / base if base else float("nan")))
        print("  identity attribute over none                  {:8.1f} us".format(floor))
        print("  peak memory ours / identity                   {:8.3f}".format(rss((o, "ours")) / rss((o, "identity"))))
    emitted = (wall(("0", "expanded")) - wall(("0", "none"))) * us
    shape = (wall(("0", "shape")) - wall(("0", "none"))) * us
    print("\nemitted code (expanded - none)                  {:8.1f} us  (+{:.0f}% of none)".format(
        emitted, 100 * (wall(("0", "expanded")) / wall(("0", "none")) - 1)))
    print("its shape alone (shape - none)                  {:8.1f} us   emitted / shape = {:.3f}".format(
        shape, emitted / shape if shape else float("nan")))
    breakdown(samples, pass_time, us, ("0", "expanded"), ("0", "shape"),
              "what the runtime's span! and event! add (expanded - shape), top passes")
    breakdown(samples, pass_time, us, ("0", "shape"), ("0", "none"),
              "what the emitted code's shape costs (shape - none), top passes")


def breakdown(samples, pass_time, us, key, base, title):
    print("\n" + title + ":")
    names = (set(samples[key][0][2]) | set(samples[base][0][2])) - {"total"}
    deltas = sorted(((pass_time(key, n) - pass_time(base, n), n) for n in names), reverse=True)
    for d, name in deltas[:8]:
        print("  {:<40}{:8.1f} us".format(name, d * us))

if __name__ == "__main__":
    main()
