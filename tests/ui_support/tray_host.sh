#!/usr/bin/env bash
# Runs a command (a tray test binary) on a desktop of its own: a private
# session D-Bus (dbus-run-session), an Xvfb started with -displayfd, trayer
# as the notification-area host, and fake_notifications.py as the balloon
# service. The command sees QVN_UI_DISPLAY (the X server) and QVN_NOTIFY_LOG
# (one JSON line per balloon). Everything is ended by its pid afterwards.
# CTest uses it as the launcher of tests/ui_tray; a test list request
# (--gtest_list_tests) runs the command directly.
#
#   tests/ui_support/tray_host.sh build/tests/test_ui_tray --gtest_filter='Tray*'
set -euo pipefail
for arg in "$@"; do
  [ "$arg" = "--gtest_list_tests" ] && exec "$@"
done
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
if [ -z "${QVN_TRAY_BUS:-}" ]; then
  export QVN_TRAY_BUS=1
  exec dbus-run-session -- "${BASH_SOURCE[0]}" "$@"
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/qvn-tray.XXXXXX")"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

wait_for() {  # file text seconds
  for _ in $(seq $(($3 * 10))); do
    grep -q "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
wait_for "$work/display" . 20 || { echo "tray_host.sh: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
export QVN_UI_DISPLAY="$DISPLAY"

trayer --edge top --align left --widthtype request --height 24 --transparent false \
  >"$work/trayer.log" 2>&1 &
pids+=($!)

export QVN_NOTIFY_LOG="$work/notifications.log"
: >"$QVN_NOTIFY_LOG"
/usr/bin/python3 "$here/fake_notifications.py" "$QVN_NOTIFY_LOG" >"$work/notify.out" 2>&1 &
pids+=($!)
wait_for "$work/notify.out" ready 20 || { echo "tray_host.sh: the notification service did not start" >&2;
  cat "$work/notify.out" >&2; exit 1; }

set +e
"$@"
status=$?
set -e
exit "$status"
