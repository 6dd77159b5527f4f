#!/usr/bin/env bash
# Runs every test of the project: C++ unit tests, Rust tests with doctests, end-to-end and
# compile-fail cases, the packaging check and the Rust 1.63 check. Installs what it lacks.
#
#   bash scripts/test.sh            all steps
#   bash scripts/test.sh NAME...    only the named steps (see the list below), and cargo-home
#
# Every step runs even when an earlier one failed; the exit status is non-zero when any failed.
# A step that exits with 77 could not run here (a tool is missing) and is reported as skipped.
# Folders: $QUILLOW_BUILD_DIR (CMake, default build/), $CARGO_TARGET_DIR (default target/).
set -uo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"
export PATH="$HOME/.cargo/bin:$PATH"
BUILD="${QUILLOW_BUILD_DIR:-$ROOT/build}"
export CARGO_TARGET_DIR="${CARGO_TARGET_DIR:-$ROOT/target}"
JOBS="${QUILLOW_JOBS:-$(nproc 2>/dev/null || echo 2)}"
# The compiler that Debian bookworm ships, our oldest supported Rust.
OLD_RUST=/usr/bin

# ---- Step helpers --------------------------------------------------------------------------

source "$ROOT/scripts/offline_cargo.sh"
# The crate sources of the parser's corpus test (tests/corpus_test.cpp), of every edition.
corpus_packages=(librust-serde-dev librust-serde-derive-dev librust-either-dev librust-lazy-static-dev
  librust-libc-dev librust-regex-dev librust-regex-syntax-dev librust-memchr-dev librust-bitflags-dev
  librust-itoa-dev librust-anyhow-dev librust-byteorder-dev librust-syn-dev librust-quote-dev
  librust-proc-macro2-dev librust-cc-dev librust-hashbrown-dev librust-indexmap-dev
  librust-once-cell-dev librust-rayon-dev librust-rayon-core-dev librust-bumpalo-dev)
# The crates tests/real_crates.py instruments whole (their dependencies come with them).
real_crates_packages=(librust-cfg-if-dev librust-unicode-ident-dev librust-log-dev
  librust-scopeguard-dev librust-smallvec-dev librust-humantime-dev librust-fallible-iterator-dev
  librust-crc32fast-dev librust-termcolor-dev librust-version-check-dev librust-autocfg-dev
  librust-memoffset-dev librust-aho-corasick-dev librust-tiny-keccak-dev)
apt_packages=(cmake ninja-build g++ libgtest-dev libbenchmark-dev python3 rustc cargo rust-src
  clang libc++-dev libc++abi-dev ccache g++-mingw-w64-x86-64-posix "${offline_cargo_packages[@]}"
  "${corpus_packages[@]}" "${real_crates_packages[@]}")

# True when the Debian package is installed (or, for tools, when the tool is on PATH).
have_package() {
  case "$1" in
    cmake | python3) command -v "$1" >/dev/null ;;
    ninja-build) command -v ninja >/dev/null ;;
    g++) command -v g++ >/dev/null || command -v c++ >/dev/null ;;
    rustc | cargo) [ -x "$OLD_RUST/$1" ] ;;
    *) dpkg -s "$1" >/dev/null 2>&1 ;;
  esac
}

install_packages() {
  local missing=() p
  for p in "${apt_packages[@]}"; do have_package "$p" || missing+=("$p"); done
  if [ ${#missing[@]} -eq 0 ]; then
    echo "all packages present"
    return 0
  fi
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  echo "installing: ${missing[*]}"
  $sudo apt-get update && DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${missing[@]}"
}

# Fails unless every file in the list on standard input matches the pattern $2, none looks like
# a test, benchmark or fuzz file when $3 is "no-tests", and each file named after that is there.
check_packed_files() {
  local name="$1" allowed="$2" tests="$3" list stray f
  shift 3
  list="$(cat)"
  stray="$(grep -Ev "$allowed" <<<"$list")"
  if [ "$tests" = no-tests ]; then
    stray="$stray$(grep -E '(^|/)(tests?|benche?s?|fuzz)/|_test\.|_bench\.|(^|/)fuzz_' <<<"$list")"
  fi
  [ -z "$stray" ] || { printf '%s packs files it should not:\n%s\n' "$name" "$stray"; return 1; }
  for f in "$@"; do
    grep -qxF "$f" <<<"$list" || { echo "$name does not pack $f"; return 1; }
  done
  echo "$name: $(wc -l <<<"$list") files, as expected"
}

# What users of the published crates get. The macro crate is packed, its file list checked, and
# the .crate unpacked into an empty folder and built there. The runtime crate cannot be packed
# here (the exact macro version it names is on no registry that this machine reaches), so its
# package listing is checked and the listed files are copied as its .crate would hold them, with
# the macro dependency pointed at the unpacked macro crate. Both crates' doctests then run from
# those copies, and a fresh crate uses the attribute through them.
package_check() {
  local tmp crate unpacked files rlib
  tmp="$(mktemp -d)"
  trap 'rm -rf "$tmp"' RETURN
  export CARGO_TARGET_DIR="$tmp/target"
  (cd "$ROOT" && cargo package -p quillow-macros --allow-dirty --no-verify --quiet) || return 1
  crate="$(ls -t "$tmp"/target/package/quillow-macros-*.crate | head -n 1)"
  tar -tzf "$crate" | sed 's|^[^/]*/||' | check_packed_files quillow-macros \
    '^(Cargo\.toml(\.orig)?|Cargo\.lock|\.cargo_vcs_info\.json|README\.md|LICENSE-(MIT|APACHE)|build\.rs|sources\.txt|bridge/[^/]+|syntax/.+\.(h|cpp|def)|src/.+\.(h|cpp|def))$' \
    no-tests README.md LICENSE-MIT LICENSE-APACHE build.rs bridge/lib.rs \
    $(grep -Ev '^(#|$)' sources.txt) || return 1
  mkdir "$tmp/unpacked"
  tar -xzf "$crate" -C "$tmp/unpacked" || return 1
  unpacked="$(ls -d "$tmp"/unpacked/quillow-macros-*)"
  (cd "$unpacked" && cargo build --offline --quiet) || return 1

  files="$(cd "$ROOT" && cargo package -p quillow --list --allow-dirty 2>/dev/null)" || return 1
  check_packed_files quillow \
    '^(Cargo\.toml(\.orig)?|Cargo\.lock|\.cargo_vcs_info\.json|README\.md|LICENSE-(MIT|APACHE)|build\.rs|src/.+\.(rs|md)|tests/.+\.rs|examples/.+\.rs)$' \
    with-tests README.md LICENSE-MIT LICENSE-APACHE src/lib.rs src/instrument.md <<<"$files" || return 1
  mkdir "$tmp/quillow"
  grep -Ev '^(Cargo\.toml(\.orig)?|Cargo\.lock|\.cargo_vcs_info\.json)$' <<<"$files" |
    (cd crates/quillow && xargs cp -L --parents -t "$tmp/quillow") || return 1
  sed "s|path = \"../..\"|path = \"$unpacked\"|" crates/quillow/Cargo.toml >"$tmp/quillow/Cargo.toml"
  (cd "$tmp/quillow" && cargo test --doc --offline --quiet && cargo build --offline --quiet) || return 1
  rlib="$(ls "$tmp"/target/debug/deps/libquillow-*.rlib | head -n 1)"
  (cd "$unpacked" && RUSTDOCFLAGS="--extern quillow=$rlib -L dependency=$tmp/target/debug/deps" \
    cargo test --doc --offline --quiet) || return 1

  mkdir -p "$tmp/consumer/src"
  cat >"$tmp/consumer/Cargo.toml" <<TOML
[package]
name = "consumer"
version = "0.0.0"
edition = "2021"

[dependencies]
quillow = { path = "$tmp/quillow" }
TOML
  cat >"$tmp/consumer/src/main.rs" <<'RS'
use quillow::instrument;

#[instrument]
fn add(a: u32, b: u32) -> u32 {
    a + b
}

fn main() {
    assert_eq!(add(2, 3), 5);
}
RS
  (cd "$tmp/consumer" && cargo run --offline --quiet)
}

# The levels that Cargo features turn off at compile time, in a debug and in a release build.
static_level_check() {
  cargo test -p quillow --test static_level --features max_level_info --quiet &&
    cargo test -p quillow --release --test static_level --features release_max_level_warn --quiet
}

# Lints the runtime (with and without its `log` feature, tests and examples included), the macro
# crate and the end-to-end crates, whose instrumented code is what the attribute generates;
# warnings are errors. Debian's Rust has no clippy, so a machine without rustup's
# skips this step and says so.
clippy_check() {
  if ! cargo clippy --version >/dev/null 2>&1; then
    echo "cargo clippy is not installed"
    return 77
  fi
  cargo clippy -p quillow -p quillow-macros -p quillow-e2e -p quillow-e2e-2015 --all-targets -- -D warnings &&
    cargo clippy -p quillow --all-targets --features log -- -D warnings
}

# The runtime's `log` feature, both ways, with the current and the oldest Rust, and the end-to-end
# tests with it; and the default build of the runtime depends on nothing but the macro crate.
log_feature_check() {
  cargo test -p quillow --features log --quiet || return 1
  # The generated code compiles and behaves the same with the feature on.
  cargo test -p quillow-e2e --features quillow/log --quiet || return 1
  RUSTC="$OLD_RUST/rustc" CARGO_TARGET_DIR="$CARGO_TARGET_DIR/rust-1.63" "$OLD_RUST/cargo" test \
    -p quillow --features log --test log_facade --test log_records --test log_targets --quiet ||
    return 1
  local deps
  deps="$(cargo tree -p quillow -e normal --prefix none | sed 's/ .*//' | sort -u | tr '\n' ' ')"
  [ "$deps" = "quillow quillow-macros " ] || { echo "default dependencies: $deps"; return 1; }
}

# The runtime's panic tests, many times over: the faults they guard against show only in
# some interleavings of the threads.
panic_loop() {
  cargo test -p quillow --test panic_safety --no-run --quiet || return 1
  local i out
  for i in $(seq 20); do
    out="$(cargo test -p quillow --test panic_safety --quiet 2>&1)" ||
      { printf 'run %s failed:\n%s\n' "$i" "$out"; return 1; }
  done
  echo "20 runs passed"
}

# Builds and tests the workspace with Debian's Rust 1.63 (its own target folder).
old_rust_check() {
  "$OLD_RUST/rustc" --version || return 1
  RUSTC="$OLD_RUST/rustc" RUSTDOC="$OLD_RUST/rustdoc" CARGO_TARGET_DIR="$CARGO_TARGET_DIR/rust-1.63" \
    "$OLD_RUST/cargo" test --workspace --quiet
}

# Builds the macro crate the ways users do: with clang++, through a compiler wrapper, with
# warnings as errors (GCC's and clang's), one job at a time, and with clang's libc++, which the
# BSDs and macOS link (that build also expands the end-to-end cases, so the macro is loaded with
# it); then compiles every core source with the MinGW-w64 cross compiler, so that the core needs
# nothing of POSIX or glibc. Each variant keeps its own target folder, so a rerun rebuilds only
# what changed.
build_matrix() {
  local dir="$CARGO_TARGET_DIR/matrix" failed=0 variant name package vars
  local variants=(
    "clang|quillow-macros|CXX=clang++ CXXFLAGS='-Wall -Wextra -Werror'"
    "ccache|quillow-macros|CXX='ccache c++' CCACHE_DIR='$dir/ccache'"
    "werror|quillow-macros|CXXFLAGS='-Wall -Wextra -Werror'"
    "jobs-1|quillow-macros|CARGO_BUILD_JOBS=1"
    "libc++|quillow-e2e|CXX=clang++ CXXFLAGS='-stdlib=libc++ -Wall -Wextra -Werror' CXXSTDLIB=c++"
  )
  for variant in "${variants[@]}"; do
    IFS='|' read -r name package vars <<<"$variant"
    echo "-- $name: $vars cargo build -p $package"
    eval "env $vars CARGO_TARGET_DIR='$dir/$name' cargo build -p $package --quiet" || failed=1
  done
  echo "-- mingw: x86_64-w64-mingw32-g++-posix -fsyntax-only on every source"
  grep -v '^#' sources.txt | grep . | xargs -P "$JOBS" -n 1 \
    x86_64-w64-mingw32-g++-posix -std=c++20 -fsyntax-only -Wall -Wextra -Werror -I "$ROOT" ||
    failed=1
  return $failed
}

# ---- The steps, in order: add_step NAME COMMAND --------------------------------------------

steps=()
add_step() { steps+=("$1"$'\t'"$2"); }

# The set-up comes first, in this order: the packages, then the offline cargo home, whose crate
# folder lists the packaged crates installed at that moment. cargo-home runs with every selection
# of steps, since every cargo command needs it.
add_step packages "install_packages"
add_step cargo-home "use_offline_cargo '$ROOT'"
add_step tiers "python3 tools/check_tiers.py"
add_step cmake-configure "cmake -S '$ROOT' -B '$BUILD' -G Ninja -DQUILLOW_WERROR=ON -DQUILLOW_TESTS=ON -DQUILLOW_BENCHMARKS=ON"
add_step cmake-build "cmake --build '$BUILD' -j '$JOBS'"
add_step ctest "ctest --test-dir '$BUILD' --output-on-failure -j '$JOBS'"
# The same unit tests under the address and undefined-behaviour sanitizers: the core runs inside
# the compiler, so an overflow or an out-of-bounds read there would take the compiler down.
add_step sanitizers "cmake -S '$ROOT' -B '$BUILD-sanitize' -G Ninja -DQUILLOW_SANITIZE=ON -DQUILLOW_WERROR=ON -DQUILLOW_TESTS=ON >/dev/null && cmake --build '$BUILD-sanitize' -j '$JOBS' && ctest --test-dir '$BUILD-sanitize' --output-on-failure -j '$JOBS'"
add_step cargo-test "cargo test --workspace"
add_step build-matrix "build_matrix"
add_step static-levels "static_level_check"
add_step panic-loop "panic_loop"
add_step log-feature "log_feature_check"
add_step compile-fail "python3 scripts/compile_fail.py"
add_step real-crates "python3 tests/real_crates.py"
add_step editions-oracle "python3 tests/parse/editions_oracle.py"
add_step rustc-bench-check "QUILLOW_BUILD_DIR='$BUILD' python3 bench/rustc/measure.py --check"
add_step clippy "clippy_check"
add_step docs "RUSTDOCFLAGS='-D warnings' cargo doc -p quillow -p quillow-macros --no-deps --features quillow/log --quiet"
add_step package "(package_check)"
add_step readme-example "python3 scripts/readme_example.py"
add_step rust-1.63 "old_rust_check"

# ---- Runner --------------------------------------------------------------------------------

selected=("$@")
wanted() {
  [ ${#selected[@]} -eq 0 ] || [ "$1" = cargo-home ] && return 0
  local s
  for s in "${selected[@]}"; do [ "$s" = "$1" ] && return 0; done
  return 1
}

results=()
failed=0
for entry in "${steps[@]}"; do
  name="${entry%%$'\t'*}"
  cmd="${entry#*$'\t'}"
  wanted "$name" || continue
  echo "==== $name: $cmd"
  start=$SECONDS
  eval "$cmd"
  code=$?
  if [ $code -eq 0 ]; then
    status=ok
  elif [ $code -eq 77 ]; then
    status=skipped
  else
    status=FAILED
    failed=1
  fi
  results+=("$(printf '%-16s %-7s %4ss' "$name" "$status" "$((SECONDS - start))")")
done

echo "==== summary"
printf '%s\n' "${results[@]}"
exit $failed
