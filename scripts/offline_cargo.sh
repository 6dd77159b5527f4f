# Sourced by the scripts: points cargo at Debian's packaged crate sources, so that the few crates
# our build scripts, optional features and benchmarks use (the `librust-*-dev` packages) come from
# the machine instead of a registry. It writes a cargo home of its own under target/ and exports
# CARGO_HOME; nothing of this reaches the published crates, which resolve from the usual
# registry for their users. The crate folder lists the packaged crates present when it is
# written, so a script that installs packages calls use_offline_cargo after installing them.
#
#   offline_cargo_packages   the Debian packages that carry those crates
#   use_offline_cargo ROOT   writes the config and exports CARGO_HOME

offline_cargo_packages=(librust-cc-dev librust-log-dev librust-syn-dev librust-quote-dev librust-proc-macro2-dev)

# Where Debian's librust-*-dev packages put their sources, one folder per crate and version.
QUILLOW_CRATE_SOURCES="${QUILLOW_CRATE_SOURCES:-/usr/share/cargo/registry}"

use_offline_cargo() {
  local root="$1"
  local home="${QUILLOW_CARGO_HOME:-$root/target/cargo-home}"
  mkdir -p "$home"
  offline_crate_folder "$QUILLOW_CRATE_SOURCES" "$home/crates" "$root/Cargo.lock" || return 1
  cat >"$home/config.toml" <<TOML
[source.crates-io]
replace-with = "debian-packages"

[source.debian-packages]
directory = "$home/crates"

[net]
offline = true
TOML
  export CARGO_HOME="$home"
}

# Fills OUT with one link per crate of SOURCES. Debian records no registry checksum for some
# crates ("Could not get crate checksum"), while Cargo.lock holds the registry's, which users with
# the registry need; cargo refuses a directory crate whose checksum differs from the lock's. Such
# a crate gets a folder of links to its files and the checksum that LOCK records for it.
offline_crate_folder() {
  python3 - "$@" <<'PY'
import json, os, re, shutil, sys

sources, out, lock = sys.argv[1:4]
locked = {}
if os.path.exists(lock):
    text = open(lock, encoding="utf-8").read()
    for m in re.finditer(r'name = "([^"]+)"\nversion = "([^"]+)"\nsource = "registry[^"]*"\nchecksum = "([0-9a-f]{64})"', text):
        locked[f"{m[1]}-{m[2]}"] = m[3]
shutil.rmtree(out, ignore_errors=True)
os.makedirs(out)
for name in sorted(os.listdir(sources)):
    src = os.path.join(sources, name)
    meta_path = os.path.join(src, ".cargo-checksum.json")
    if not os.path.exists(meta_path):
        continue
    meta = json.load(open(meta_path, encoding="utf-8"))
    if re.fullmatch(r"[0-9a-f]{64}", meta.get("package", "")) or name not in locked:
        os.symlink(src, os.path.join(out, name))
        continue
    dst = os.path.join(out, name)
    os.makedirs(dst)
    for entry in os.listdir(src):
        if entry != ".cargo-checksum.json":
            os.symlink(os.path.join(src, entry), os.path.join(dst, entry))
    meta["package"] = locked[name]
    json.dump(meta, open(os.path.join(dst, ".cargo-checksum.json"), "w", encoding="utf-8"))
PY
}
