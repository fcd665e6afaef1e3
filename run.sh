#!/usr/bin/env bash
# Sets up what is missing, builds, and starts the program.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
qvn_install_packages
qvn_build
if [ -x "$BUILD_DIR/app/quorvane" ]; then
  exec "$BUILD_DIR/app/quorvane" "$@"
fi
echo "Built (no windowed program yet):"
find "$BUILD_DIR" -maxdepth 3 -type f \( -name '*.a' -o -perm -u+x \) \
  \( -path '*/tools/*' -o -path '*/tests/test_*' -o -name 'libqvn_*.a' \) | sort
if [ -x "$BUILD_DIR/tools/qvn-session" ]; then
  echo "Run a profile without a window: $BUILD_DIR/tools/qvn-session --help"
fi
