#!/usr/bin/env bash
# Builds the tests with the sanitizers and runs them; non-zero when a build
# fails, a test fails or a sanitizer reports anything.
#
#   build-asan: every test program with AddressSanitizer (leaks included) and
#               UndefinedBehaviorSanitizer.
#   build-tsan: everything with ThreadSanitizer; the threaded engine tests
#               (platform and ssh) run. QVN_TSAN_LABELS (a CTest label
#               regex, default "platform|ssh|app_model") picks the test groups.
#
# Usage: scripts/sanitizer_tests.sh [asan] [tsan]   (both when none given)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh

QVN_TSAN_LABELS="${QVN_TSAN_LABELS:-platform|ssh|app_model}"
JOBS="$(nproc)"

# Every report ends the program with a failure status, so CTest counts it.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export TSAN_OPTIONS="${TSAN_OPTIONS:-second_deadlock_stack=1:exitcode=66}"

run_asan() {
  local start=$SECONDS
  BUILD_DIR="$QVN_ROOT/build-asan" CMAKE_ARGS="-DQVN_SANITIZE=address,undefined" qvn_build
  local built=$SECONDS
  "$QVN_ROOT/tests/ui_support/with_xvfb.sh" ctest --test-dir "$QVN_ROOT/build-asan" --output-on-failure -j "$JOBS" \
    --timeout 900
  echo "ASan+UBSan: build $((built - start)) s, tests $((SECONDS - built)) s"
}

run_tsan() {
  # The ThreadSanitizer of this tool chain cannot map its shadow memory when
  # the kernel randomises more than 28 bits of mmap addresses; the tests then
  # run (and are listed at build time) with address randomisation off.
  local wrap=()
  local bits
  bits="$(cat /proc/sys/vm/mmap_rnd_bits 2>/dev/null || echo 28)"
  if [ "$bits" -gt 28 ]; then
    if setarch "$(uname -m)" -R true 2>/dev/null; then
      wrap=(setarch "$(uname -m)" -R)
    else
      echo "vm.mmap_rnd_bits is $bits and setarch -R is refused here: ThreadSanitizer may fail to start" >&2
    fi
  fi
  local start=$SECONDS
  # Everything is built: the engine tests also run the programs in tools/.
  BUILD_DIR="$QVN_ROOT/build-tsan" CMAKE_ARGS="-DQVN_SANITIZE=thread" "${wrap[@]}" bash -c \
    'source scripts/setup.sh && qvn_build'
  local built=$SECONDS
  "${wrap[@]}" ctest --test-dir "$QVN_ROOT/build-tsan" --output-on-failure -j "$JOBS" --timeout 900 \
    -L "$QVN_TSAN_LABELS"
  echo "TSan ($QVN_TSAN_LABELS): build $((built - start)) s, tests $((SECONDS - built)) s"
}

runs=("$@")
[ ${#runs[@]} -eq 0 ] && runs=(asan tsan)
for r in "${runs[@]}"; do
  case "$r" in
    asan) run_asan ;;
    tsan) run_tsan ;;
    *) echo "unknown sanitizer run: $r (asan or tsan)" >&2; exit 2 ;;
  esac
done
