#!/usr/bin/env bash
# Builds the fuzz targets (clang++, libFuzzer, address and undefined-behaviour sanitizers) and
# runs each for SECONDS, all at once, with a 2 MiB stack so that deep recursion shows.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]     TARGET: lex parse expand bridge (default: all)
#
# Environment: BUILD_DIR (default build-fuzz), STACK_KB (default 2048), FORKS (worker processes
# per target, default 1; 2 for parse and expand), EXTRA (more libFuzzer flags).
# The corpus grows in fuzz/corpus/TARGET, findings land in fuzz/artifacts/TARGET/ and each run's
# log in fuzz/artifacts/TARGET.log. Replay one finding with: BUILD_DIR/fuzz_TARGET FILE
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-600}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(lex parse expand bridge)
build=${BUILD_DIR:-$root/build-fuzz}
stack_kb=${STACK_KB:-2048}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DQUILLOW_FUZZ=ON >/dev/null
cmake --build "$build" -j6 $(printf -- '--target fuzz_%s ' "${targets[@]}")
python3 "$root/fuzz/make_corpus.py"

dict_for() {
  case $1 in
    lex|parse) echo "$root/fuzz/dict/rust.dict" ;;
    expand)
      cat "$root/fuzz/dict/rust.dict" "$root/fuzz/dict/args.dict" >"$build/expand.dict"
      echo "$build/expand.dict" ;;
    bridge) echo "" ;;
  esac
}

pids=()
for t in "${targets[@]}"; do
  mkdir -p "$root/fuzz/artifacts/$t"
  forks=${FORKS:-1}
  if [ -z "${FORKS:-}" ] && { [ "$t" = parse ] || [ "$t" = expand ]; }; then forks=2; fi
  dict=$(dict_for "$t")
  (
    ulimit -s "$stack_kb"
    cd "$root/fuzz/artifacts/$t"
    exec "$build/fuzz_$t" "$root/fuzz/corpus/$t" ${dict:+-dict="$dict"} \
      -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 -max_len=8192 \
      -fork="$forks" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
      -artifact_prefix="$root/fuzz/artifacts/$t/" -print_final_stats=1 ${EXTRA:-}
  ) >"$root/fuzz/artifacts/$t.log" 2>&1 &
  pids+=($!)
  echo "fuzz_$t: pid $!, log fuzz/artifacts/$t.log"
done
status=0
for p in "${pids[@]}"; do wait "$p" || status=1; done

for t in "${targets[@]}"; do
  echo "== fuzz_$t"
  grep -E '^#[0-9]+' "$root/fuzz/artifacts/$t.log" | tail -1 || true
  echo "corpus: $(ls "$root/fuzz/corpus/$t" | wc -l) inputs"
  ls "$root/fuzz/artifacts/$t" | sed 's/^/finding: /' || true
done
exit $status
