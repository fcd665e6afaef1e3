#!/usr/bin/env bash
# Robustness run of the windowed program (not part of ./test.sh): random
# keys and clicks on the main window and its menus for MINUTES (default 10)
# while sessions start, fail and stop against an sshd of our own, with the
# program built under AddressSanitizer. It fails when the program crashes,
# stops answering (it must end within 20 s of SIGTERM at the end), or the
# sanitizers report anything; it prints how much it did.
#
#   tests/load/window_robustness.sh [MINUTES]    (BUILD_DIR, default build-asan)
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
MINUTES="${1:-10}"
BUILD_DIR="${BUILD_DIR:-$ROOT/build-asan}"
PROGRAM="$BUILD_DIR/app/quorvane"
LOAD="$BUILD_DIR/bench/qvn-bench-load"
SINK="$BUILD_DIR/bench/qvn-bench-sink"
SSHD=/usr/sbin/sshd
RIG_NAME=window-robustness
WORK="$(mktemp -d "${TMPDIR:-/tmp}/qvn-window-robustness.XXXXXX")"
# shellcheck source=bench/tunnel_rig.sh
source "$ROOT/bench/tunnel_rig.sh"
for f in "$PROGRAM" "$LOAD" "$SINK"; do
  [ -x "$f" ] || { echo "$RIG_NAME: $f is missing (build $BUILD_DIR first)" >&2; exit 2; }
done
command -v xdotool >/dev/null || { echo "$RIG_NAME: xdotool is missing" >&2; exit 2; }

pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  [ -n "${SSHD_PID:-}" ] && kill "$SSHD_PID" 2>/dev/null
  [ -n "${SINK_PID:-}" ] && kill "$SINK_PID" 2>/dev/null
  [ "${KEEP:-0}" = 1 ] || rm -rf "$WORK"
}
trap cleanup EXIT

rig_xvfb
pids+=("$XVFB_PID")
export HOME="$WORK/user" XDG_CONFIG_HOME="$WORK/user/.config"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:log_path=$WORK/asan"
export UBSAN_OPTIONS="print_stacktrace=1:log_path=$WORK/ubsan"
export LSAN_OPTIONS="suppressions=$ROOT/tests/ui_support/lsan_toolkit.supp"
mkdir -p "$HOME"

rig_keys window-robustness
rig_start_sshd "KexAlgorithms +diffie-hellman-group14-sha1" "HostKeyAlgorithms +ssh-rsa" "MaxStartups 100"
rig_start_sink
rig_home id_rsa
profile() {  # NAME GATEWAY_PORT
  local port
  port="$("$LOAD" --free-port)"
  cat >"$HOME_DIR/Quorvane/session.profiles/$1.qvn" <<EOF2
<QuorvaneProfile><Local BindIP="127.0.0.1"><PortMap UseServerPresetPorts="0">
<Port Type="0" Local="$port" DestAddr="127.0.0.1:$SINK_PORT"/><Port Type="1" Local="$("$LOAD" --free-port)"/>
</PortMap></Local><Remote Address="$(id -un)@127.0.0.1:$2"><SSH><UserAuth Methods="publickey"/></SSH></Remote>
</QuorvaneProfile>
EOF2
}
profile good "$SSHD_PORT"
profile refused "$("$LOAD" --free-port)"
cat >"$HOME_DIR/Quorvane/recent.profiles.inx" <<EOF2
<RecentProfiles><Item Path="good"/><Item Path="refused"/><Item Path="missing"/></RecentProfiles>
EOF2

# Starts the program and finds its window; sets program and window.
launch() {
  "$PROGRAM" "$HOME_DIR" >>"$WORK/program.log" 2>&1 &
  program=$!
  pids+=("$program")
  window=""
  for _ in $(seq 100); do
    window="$(xdotool search --onlyvisible --name '^QVN \| Quorvane$' 2>/dev/null | head -n1 || true)"
    [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || { echo "$RIG_NAME: no window" >&2; cat "$WORK/program.log" >&2; exit 1; }
}
launch

keys=(F7 F7 F7 shift+F7 shift+F7 alt+q F9 F4 alt+d Escape Return Down Up Tab alt+a F10 space)
actions=0 clicks=0 keysSent=0 exits=0
end=$((SECONDS + MINUTES * 60))
while [ $SECONDS -lt $end ]; do
  if ! kill -0 "$program" 2>/dev/null; then
    # A click on "Exit" in an open menu ends the program; anything but a
    # clean end is a failure.
    code=0
    wait "$program" || code=$?
    if [ "$code" -ne 0 ]; then
      echo "$RIG_NAME: the program died (status $code)" >&2
      tail -50 "$WORK/program.log" >&2
      cat "$WORK"/asan* "$WORK"/ubsan* 2>/dev/null >&2
      exit 1
    fi
    exits=$((exits + 1))
    launch
  fi
  xdotool windowfocus "$window" 2>/dev/null || true
  case $((RANDOM % 5)) in
    0|1|2)
      xdotool key --clearmodifiers "${keys[$((RANDOM % ${#keys[@]}))]}" 2>/dev/null || true
      keysSent=$((keysSent + 1)) ;;
    3)
      eval "$(xdotool getwindowgeometry --shell "$window" 2>/dev/null || echo X=0 Y=0 WIDTH=100 HEIGHT=100)"
      xdotool mousemove $((X + RANDOM % WIDTH)) $((Y + RANDOM % HEIGHT)) click $((RANDOM % 2 ? 1 : 3)) 2>/dev/null || true
      clicks=$((clicks + 1)) ;;
    4)  # a pop-up menu, then away from it
      eval "$(xdotool getwindowgeometry --shell "$window" 2>/dev/null || echo X=0 Y=0 WIDTH=100 HEIGHT=100)"
      xdotool mousemove $((X + WIDTH - 20)) $((Y + 15)) click 1 sleep 0.2 key Escape 2>/dev/null || true
      clicks=$((clicks + 1)) ;;
  esac
  actions=$((actions + 1))
  sleep 0.$((RANDOM % 3))
done

accepted=$(grep -c "Accepted publickey" "$WORK/sshd.log" || true)
kill -TERM "$program"
status=0
for _ in $(seq 200); do kill -0 "$program" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$program" 2>/dev/null; then
  echo "$RIG_NAME: the program did not end within 20 s of SIGTERM (hung)" >&2
  status=1
else
  wait "$program" || status=$?
fi
reports=$(cat "$WORK"/asan* "$WORK"/ubsan* 2>/dev/null | grep -c "ERROR\|runtime error" || true)
echo "$RIG_NAME: $MINUTES min, $actions actions ($keysSent keys, $clicks clicks), $accepted sessions logged in," \
  "$exits clean exits by a click on Exit (started again), last exit status $status, sanitizer reports $reports"
if [ "$reports" -gt 0 ]; then cat "$WORK"/asan* "$WORK"/ubsan* >&2; exit 1; fi
[ "$status" -eq 0 ]
