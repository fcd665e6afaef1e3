#!/usr/bin/env bash
# Runs a command with one Xvfb for all of it: the server picks its display
# number itself (-displayfd, no race with other runs), the command sees it as
# QVN_UI_DISPLAY (the UI test harness uses it instead of starting its own),
# and the server is ended by its pid when the command ends.
#
#   tests/ui_support/with_xvfb.sh ctest --test-dir build ...
#   tests/ui_support/with_xvfb.sh build/tests/test_ui --gtest_filter='Log*'
set -euo pipefail
if ! command -v Xvfb >/dev/null 2>&1; then
  echo "with_xvfb.sh: Xvfb is missing (package xvfb)" >&2
  exit 1
fi
work="$(mktemp -d "${TMPDIR:-/tmp}/qvn-xvfb.XXXXXX")"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" >"$work/log" 2>&1 &
xvfb_pid=$!
cleanup() {
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
for _ in $(seq 200); do
  grep -q . "$work/display" 2>/dev/null && break
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.1
done
number="$(head -n1 "$work/display" 2>/dev/null || true)"
if [ -z "$number" ]; then
  echo "with_xvfb.sh: Xvfb did not start:" >&2
  cat "$work/log" >&2
  exit 1
fi
export QVN_UI_DISPLAY=":$number"
set +e
"$@"
status=$?
set -e
exit "$status"
