#!/usr/bin/env bash
# Sets up what is missing, builds, and runs every test; non-zero on any failure.
# Then builds and runs the tests again under the sanitizers and runs every
# fuzz target for a few seconds (QVN_FUZZ_SECONDS each, default 5).
# QVN_FAST=1 skips the sanitizer and fuzzing runs for a quick local check;
# CI runs them all.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
qvn_install_packages
start=$SECONDS
qvn_build
# One Xvfb for the whole run: the window tests share it (tests/ui_support).
tests/ui_support/with_xvfb.sh ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)" --timeout 900
echo "Tests: $((SECONDS - start)) s"
if [ "${QVN_FAST:-0}" = 1 ]; then
  echo "QVN_FAST=1: sanitizer and fuzzing runs skipped"
  exit 0
fi
scripts/sanitizer_tests.sh
fuzz/run.sh "${QVN_FUZZ_SECONDS:-5}"
