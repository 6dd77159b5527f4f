#!/usr/bin/env bash
# Clean builds of the macro crate against the baseline macro crate on the general-purpose syntax
# libraries (bench/baseline-macros, with its three dependencies), interleaved in one run: for
# each profile (dev, release) and job limit (cargo's default, -j1), every round builds both from
# an empty target folder, in alternating order. Prints the median wall and CPU (user + system)
# time of each and the ratios ours / baseline. With BEFORE, the macro crate of that checkout (an
# export of the commit before a change, say) is built in the same rounds too, and the ratios of
# this checkout's times to its times follow.
#
#   bash bench/build_bench.sh [ROUNDS] [BEFORE]      default 3 rounds
#
# Crates come from Debian's packaged sources (scripts/offline_cargo.sh); cc is built as part of
# our clean build, as a user's first build would.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
ROUNDS="${1:-3}"
BEFORE="${2:+$(cd "$2" && pwd)}"
NAMES=(ours baseline)
[ -n "$BEFORE" ] && NAMES+=(before)
export PATH="$HOME/.cargo/bin:$PATH"
source "$ROOT/scripts/offline_cargo.sh"
use_offline_cargo "$ROOT"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

case "${CXX:-}" in
  *ccache* | *sccache*) echo "warning: CXX=$CXX caches compiles; clean builds are then not clean" >&2 ;;
esac
echo "cargo: $(cargo --version); C++: $("${CXX:-c++}" --version | head -n 1); rounds: $ROUNDS"

# build NAME PROFILE JOBS: one clean build; appends "wall cpu" to $WORK/NAME-PROFILE-JOBS.
build() {
  local name="$1" profile="$2" jobs="$3" args=()
  [ "$profile" = release ] && args+=(--release)
  [ "$jobs" = 1 ] && args+=(-j 1)
  case "$name" in
    ours) args+=(--manifest-path "$ROOT/Cargo.toml" -p quillow-macros) ;;
    before) args+=(--manifest-path "$BEFORE/Cargo.toml" -p quillow-macros) ;;
    *) args+=(--manifest-path "$ROOT/bench/baseline-macros/Cargo.toml") ;;
  esac
  rm -rf "$WORK/target"
  local TIMEFORMAT="%R %U %S" times
  times="$({ time CARGO_TARGET_DIR="$WORK/target" cargo build --quiet "${args[@]}" >&2; } 2>&1)" ||
    { echo "$times" >&2; return 1; }
  awk '{ printf "%s %.3f\n", $1, $2 + $3 }' <<<"${times##*$'\n'}" >>"$WORK/$name-$profile-$jobs"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

for round in $(seq "$ROUNDS"); do
  for profile in dev release; do
    for jobs in default 1; do
      # Each crate goes first in turn.
      first=$((round % ${#NAMES[@]}))
      order=("${NAMES[@]:first}" "${NAMES[@]:0:first}")
      for name in "${order[@]}"; do build "$name" "$profile" "$jobs"; done
    done
  done
  echo "round $round done" >&2
done

# table OTHER: the medians of ours and OTHER, and their ratios, per profile and job limit.
table() {
  local other="$1" profile jobs ow bw oc bc
  printf '\n%-8s %-8s %10s %10s %8s %10s %10s %8s\n' profile jobs "wall ours" "$other" ratio \
    "CPU ours" "$other" ratio
  for profile in dev release; do
    for jobs in default 1; do
      ow=$(cut -d' ' -f1 "$WORK/ours-$profile-$jobs" | median)
      bw=$(cut -d' ' -f1 "$WORK/$other-$profile-$jobs" | median)
      oc=$(cut -d' ' -f2 "$WORK/ours-$profile-$jobs" | median)
      bc=$(cut -d' ' -f2 "$WORK/$other-$profile-$jobs" | median)
      awk -v p="$profile" -v j="$jobs" -v ow="$ow" -v bw="$bw" -v oc="$oc" -v bc="$bc" 'BEGIN {
        printf "%-8s %-8s %9.2fs %9.2fs %8.2f %9.2fs %9.2fs %8.2f\n", p, j, ow, bw, ow / bw, oc, bc, oc / bc }'
    done
  done
}

table baseline
[ -z "$BEFORE" ] || table before
