#!/usr/bin/env bash
# Builds every fuzz target (clang, libFuzzer, ASan + UBSan) into build-fuzz/
# and runs each for SECONDS, several at a time; non-zero when a target finds
# a crash, a leak, a hang or a broken property, or does not build.
#
#   fuzz/run.sh SECONDS [TARGET...]     (default: every target)
#
# Each target starts from its seeds in fuzz/corpus/<target>/ (read only) and
# keeps what it learns in build-fuzz/corpus/<target>/, so longer local runs
# build on earlier ones. A finding is saved as
# build-fuzz/findings/<target>/crash-... (or leak-, timeout-, oom-); replay
# it with build-fuzz/fuzz/fuzz_<target> FILE. An optional dictionary
# fuzz/dict/<target>.dict is passed along.
#
# QVN_FUZZ_JOBS: targets run at the same time (default: the number of cores).
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -lt 1 ] || ! [[ "$1" =~ ^[0-9]+$ ]]; then
  echo "usage: fuzz/run.sh SECONDS [TARGET...]" >&2
  exit 2
fi
seconds="$1"
shift

source scripts/setup.sh
FUZZ_DIR="$QVN_ROOT/build-fuzz"
start=$SECONDS
BUILD_DIR="$FUZZ_DIR" CMAKE_ARGS="-DQVN_BUILD_FUZZERS=ON -DQVN_BUILD_TESTS=OFF -DQVN_BUILD_UI=OFF -DCMAKE_C_COMPILER=clang-14 \
-DCMAKE_CXX_COMPILER=clang++-14" qvn_build
built=$SECONDS

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in fuzz/targets/*.cpp; do
    targets+=("$(basename "$f" .cpp)")
  done
fi

jobs="${QVN_FUZZ_JOBS:-$(nproc)}"
logs="$FUZZ_DIR/logs"
mkdir -p "$logs"

run_target() {
  local t="$1"
  local program="$FUZZ_DIR/fuzz/fuzz_$t"
  local seeds="$QVN_ROOT/fuzz/corpus/$t"
  local work="$FUZZ_DIR/corpus/$t"
  local findings="$FUZZ_DIR/findings/$t"
  mkdir -p "$work" "$findings" "$seeds"
  local extra=()
  [ -f "$QVN_ROOT/fuzz/dict/$t.dict" ] && extra+=("-dict=$QVN_ROOT/fuzz/dict/$t.dict")
  # -timeout: one input taking this long is a hang; -rss_limit_mb: a
  # parser that lets an input claim this much memory is a finding.
  "$program" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$findings/" "${extra[@]}" "$work" "$seeds" >"$logs/$t.log" 2>&1
}

failed=()
pids=()
names=()
wait_one() {
  local pid="${pids[0]}" name="${names[0]}"
  pids=("${pids[@]:1}")
  names=("${names[@]:1}")
  if wait "$pid"; then
    local runs
    runs="$(grep -ao 'stat::number_of_executed_units: *[0-9]*' "$logs/$name.log" | tail -1 | grep -o '[0-9]*$' || echo '?')"
    echo "fuzz $name: clean, $runs inputs in ${seconds} s"
  else
    echo "fuzz $name: FINDING (log $logs/$name.log)" >&2
    grep -E 'ERROR|SUMMARY|property broken|Test unit written' "$logs/$name.log" | head -20 >&2 || true
    failed+=("$name")
  fi
}

for t in "${targets[@]}"; do
  if [ ! -x "$FUZZ_DIR/fuzz/fuzz_$t" ]; then
    echo "no fuzz target $t" >&2
    failed+=("$t")
    continue
  fi
  run_target "$t" &
  pids+=("$!")
  names+=("$t")
  [ ${#pids[@]} -ge "$jobs" ] && wait_one
done
while [ ${#pids[@]} -gt 0 ]; do wait_one; done

echo "Fuzzing: build $((built - start)) s, ${#targets[@]} targets x ${seconds} s in $((SECONDS - built)) s"
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz findings in: ${failed[*]}" >&2
  exit 1
fi
