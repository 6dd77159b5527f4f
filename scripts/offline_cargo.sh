# Sourced by the scripts: points cargo at Debian's packaged crate sources, so that the few crates
# our build scripts, optional features and benchmarks use (the `librust-*-dev` packages) come from
# the machine instead of a registry. It writes a cargo home of its own under target/ and exports
# CARGO_HOME; nothing of this reaches the published crates, which resolve from the usual
# registry for their users.
#
#   offline_cargo_packages   the Debian packages that carry those crates
#   use_offline_cargo        writes the config and exports CARGO_HOME

offline_cargo_packages=(librust-cc-dev librust-log-dev librust-syn-dev librust-quote-dev librust-proc-macro2-dev)

# Where Debian's librust-*-dev packages put their sources, one folder per crate and version.
QUILLOW_CRATE_SOURCES="${QUILLOW_CRATE_SOURCES:-/usr/share/cargo/registry}"

use_offline_cargo() {
  local root="$1"
  local home="${QUILLOW_CARGO_HOME:-$root/target/cargo-home}"
  mkdir -p "$home"
  cat >"$home/config.toml" <<TOML
[source.crates-io]
replace-with = "debian-packages"

[source.debian-packages]
directory = "$QUILLOW_CRATE_SOURCES"

[net]
offline = true
TOML
  export CARGO_HOME="$home"
}
