#!/usr/bin/env bash
# Runs every test of the project: C++ unit tests, Rust tests with doctests, end-to-end and
# compile-fail cases, the packaging check and the Rust 1.63 check. Installs what it lacks.
#
#   bash scripts/test.sh            all steps
#   bash scripts/test.sh NAME...    only the named steps (see the list below)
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
apt_packages=(cmake ninja-build g++ libgtest-dev libbenchmark-dev python3 rustc cargo rust-src
  clang libc++-dev libc++abi-dev ccache g++-mingw-w64-x86-64-posix "${offline_cargo_packages[@]}"
  "${corpus_packages[@]}")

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

# Packs the macro crate, unpacks the .crate into an empty folder and builds it there, then builds
# and runs a program that uses the attribute through a copy of the runtime crate that depends on
# that unpacked macro crate: what a user of the published crates would get.
package_check() {
  local tmp crate unpacked
  tmp="$(mktemp -d)"
  trap 'rm -rf "$tmp"' RETURN
  cargo package -p quillow-macros --allow-dirty --no-verify --quiet || return 1
  crate="$(ls -t "$CARGO_TARGET_DIR"/package/quillow-macros-*.crate | head -n 1)"
  mkdir "$tmp/unpacked"
  tar -xzf "$crate" -C "$tmp/unpacked" || return 1
  unpacked="$(ls -d "$tmp"/unpacked/quillow-macros-*)"
  (cd "$unpacked" && CARGO_TARGET_DIR="$tmp/target" cargo build --offline --quiet) || return 1

  mkdir -p "$tmp/quillow" "$tmp/consumer/src"
  cp -r crates/quillow/src "$tmp/quillow/"
  sed "s|path = \"../..\"|path = \"$unpacked\"|" crates/quillow/Cargo.toml >"$tmp/quillow/Cargo.toml"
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
  (cd "$tmp/consumer" && CARGO_TARGET_DIR="$tmp/target" cargo run --offline --quiet)
}

# The levels that Cargo features turn off at compile time, in a debug and in a release build.
static_level_check() {
  cargo test -p quillow --test static_level --features max_level_info --quiet &&
    cargo test -p quillow --release --test static_level --features release_max_level_warn --quiet
}

# Lints the macro crate and the end-to-end crate, whose instrumented code is what the attribute
# generates; warnings are errors. Debian's Rust has no clippy, so a machine without rustup's
# skips this step and says so.
clippy_check() {
  if ! cargo clippy --version >/dev/null 2>&1; then
    echo "cargo clippy is not installed"
    return 77
  fi
  cargo clippy -p quillow-macros -p quillow-e2e -p quillow-e2e-2015 --all-targets -- -D warnings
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

add_step packages "install_packages"
use_offline_cargo "$ROOT"
add_step cmake-configure "cmake -S '$ROOT' -B '$BUILD' -G Ninja -DQUILLOW_WERROR=ON"
add_step cmake-build "cmake --build '$BUILD' -j '$JOBS'"
add_step ctest "ctest --test-dir '$BUILD' --output-on-failure -j '$JOBS'"
add_step cargo-test "cargo test --workspace"
add_step build-matrix "build_matrix"
add_step static-levels "static_level_check"
add_step compile-fail "python3 scripts/compile_fail.py"
add_step editions-oracle "python3 tests/parse/editions_oracle.py"
add_step rustc-bench-check "QUILLOW_BUILD_DIR='$BUILD' python3 bench/rustc/measure.py --check"
add_step clippy "clippy_check"
add_step package "package_check"
add_step rust-1.63 "old_rust_check"

# ---- Runner --------------------------------------------------------------------------------

selected=("$@")
wanted() {
  [ ${#selected[@]} -eq 0 ] && return 0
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
