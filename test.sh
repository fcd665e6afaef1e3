#!/usr/bin/env bash
# Sets up what is missing, builds, and runs every test; non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
qvn_install_packages
qvn_build
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)" --timeout 900
