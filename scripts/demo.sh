#!/usr/bin/env bash
# Runs the example program, installing a C++ compiler and Rust from Debian if none is present.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"
export PATH="$HOME/.cargo/bin:$PATH"

source "$ROOT/scripts/offline_cargo.sh"
missing=()
for p in "${offline_cargo_packages[@]}"; do dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p"); done
command -v c++ >/dev/null || command -v "${CXX:-c++}" >/dev/null || missing+=(g++)
command -v cargo >/dev/null || missing+=(cargo rustc)
if [ ${#missing[@]} -ne 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${missing[@]}"
fi

use_offline_cargo "$ROOT"
cargo run --quiet -p quillow-e2e --example demo
