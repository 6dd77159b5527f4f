#!/usr/bin/env bash
# quillow-expand's modes, run as a user runs them: QUILLOW_EXPAND is the binary.
set -u
bin="$1"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cat >"$dir/ok.rs" <<'RS'
mod m {
    #[quillow::instrument(level = "debug")]
    pub fn f(x: u8) -> u8 { x }
}
RS
cat >"$dir/broken.rs" <<'RS'
#[instrument]
fn broken() {
    let = 1;
}
RS

out="$("$bin" --no-fmt "$dir/ok.rs")" || fail "expanding ok.rs failed"
grep -q '__quillow_attr_span' <<<"$out" || fail "no expansion in: $out"
grep -q 'quillow :: Level :: DEBUG' <<<"$out" || fail "level not applied: $out"

# The lenient path expands a body that does not parse; --strict reports it at its place.
"$bin" --no-fmt "$dir/broken.rs" >/dev/null || fail "the lenient expansion of broken.rs failed"
err="$("$bin" --strict "$dir/broken.rs" 2>&1 >/dev/null)"
code=$?
[ "$code" -eq 1 ] || fail "--strict exited with $code"
[ "$err" = "$dir/broken.rs:3:9: expected a pattern" ] || fail "--strict said: $err"

# The token and tree round trips.
"$bin" --tokens "$dir/ok.rs" | grep -q 'quillow :: instrument' || fail "--tokens"
"$bin" --roundtrip "$dir/ok.rs" >/dev/null || fail "--roundtrip"
"$bin" --bogus "$dir/ok.rs" 2>/dev/null && fail "an unknown flag was accepted"
# Deep nesting is copied, not walked level by level: no stack overflow.
python3 -c "print('const X: () = ' + '(' * 100000 + ')' * 100000 + ';')" >"$dir/deep.rs"
(ulimit -s 2048; "$bin" --no-fmt "$dir/deep.rs" >/dev/null) || fail "deep nesting: exit $?"
echo "quillow-expand: all modes behave"
