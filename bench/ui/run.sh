#!/usr/bin/env bash
# Runs qvn-bench-ui (after ./test.sh has built build/) on an Xvfb of its own
# and prints the figures: bench/ui/run.sh [log|tree]
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR="${BUILD_DIR:-build}"
exec tests/ui_support/with_xvfb.sh "$BUILD_DIR/bench/ui/qvn-bench-ui" "$@"
