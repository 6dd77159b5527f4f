#!/usr/bin/env bash
# The expansion benchmarks with the core built at several optimisation levels, against -O2, in
# one interleaved run: builds quillow_bench once per level (CMake, Release, the level as the only
# flag, one object per source), then runs the expansion, parse-and-print and bridge benchmarks of
# every build in turn, ROUNDS times, and prints each level's median time per benchmark as a ratio
# to -O2's. The level `cargo` is the core as the macro crate ships it: the archive that a release
# `cargo build` of quillow-macros makes, linked into the benchmarks; `cargo:DIR` is the same for
# the checkout in DIR (say, an export of the commit before a change), benchmarks included.
#
#   bash bench/opt_levels.sh [ROUNDS] [LEVEL...]     default: 5 rounds, cargo -Og -O1 -O2 -O3
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
ROUNDS="${1:-5}"
shift || true
LEVELS=("$@")
[ ${#LEVELS[@]} -eq 0 ] && LEVELS=(cargo -Og -O1 -O2 -O3)
printf '%s\n' "${LEVELS[@]}" | grep -qx -- -O2 || LEVELS=(-O2 "${LEVELS[@]}")
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
JOBS="${QUILLOW_JOBS:-6}"
FILTER='BM_ExpandInstrument|BM_BaselineParseAndPrint|BM_BridgeRoundTrip'

for i in "${!LEVELS[@]}"; do
  level="${LEVELS[$i]}" build="$WORK/build-$i" src="$ROOT"
  config=(-DCMAKE_CXX_FLAGS_RELEASE="$level")
  if [ "${level%%:*}" = cargo ]; then
    [ "$level" != cargo ] && src="$(cd "${level#cargo:}" && pwd)"
    export PATH="$HOME/.cargo/bin:$PATH"
    source "$ROOT/scripts/offline_cargo.sh"
    use_offline_cargo "$ROOT"
    CARGO_TARGET_DIR="$build/cargo-target" cargo build --quiet --release -j "$JOBS" \
      --manifest-path "$src/Cargo.toml" -p quillow-macros
    archive="$(find "$build/cargo-target/release/build" -name libquillow_core.a | head -n 1)"
    config=(-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DQUILLOW_CORE_ARCHIVE="$archive")
  fi
  cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "${config[@]}" >/dev/null
  cmake --build "$build" --target quillow_bench -j "$JOBS" >/dev/null
done

for round in $(seq "$ROUNDS"); do
  for i in "${!LEVELS[@]}"; do
    "$WORK/build-$i/quillow_bench" --benchmark_filter="$FILTER" --benchmark_min_time=0.2 \
      --benchmark_format=csv 2>/dev/null | awk -F, -v l="${LEVELS[$i]}" '/^"BM/ { gsub(/"/, "", $1); print l "\t" $1 "\t" $3 }'
  done
done >"$WORK/runs"

python3 - "$WORK/runs" "${LEVELS[@]}" <<'EOF'
import collections, statistics, sys
runs = collections.defaultdict(list)
for line in open(sys.argv[1]):
    level, bench, ns = line.rstrip("\n").split("\t")
    runs[bench, level].append(float(ns))
levels = sys.argv[2:]
for i, l in enumerate(levels): print(f"[{i}] {l}")
print(f"{'benchmark':28}" + "".join(f"{f'[{i}]':>9}" for i in range(len(levels))) + "   -O2 median")
for bench in sorted({b for b, _ in runs}):
    ref = statistics.median(runs[bench, "-O2"])
    ratios = "".join(f"{statistics.median(runs[bench, l]) / ref:9.3f}" for l in levels)
    print(f"{bench:28}{ratios}   {ref:.0f} ns")
EOF
