#!/usr/bin/env bash
# Runs the example program, installing from Debian what it lacks: a C++ compiler, Rust, the
# packaged crates the build uses and python3, which writes the offline cargo home from them. That
# home is written only after the installation, so it lists the crates just installed.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"
export PATH="$HOME/.cargo/bin:$PATH"

source "$ROOT/scripts/offline_cargo.sh"
missing=()
for p in "${offline_cargo_packages[@]}"; do dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p"); done
command -v c++ >/dev/null || command -v "${CXX:-c++}" >/dev/null || missing+=(g++)
command -v cargo >/dev/null || missing+=(cargo rustc)
command -v python3 >/dev/null || missing+=(python3)
if [ ${#missing[@]} -ne 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${missing[@]}"
fi

use_offline_cargo "$ROOT"
cargo run --quiet -p quillow-e2e --example demo
