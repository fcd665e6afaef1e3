#!/usr/bin/env bash
# The main window's figures, on an Xvfb of its own and an sshd of our own:
#   - start-up: from the process's start to its window shown (median of 5);
#   - a session that logs 10 000 lines: the longest gap between the window's
#     event-loop turns while it does (qvn-bench-window-log);
#   - idle CPU of the program with a session connected and a connection
#     open (the status timer has run), over 20 s;
#   - resident memory of the program with its window up and a session
#     connected, beside qvn-session running the same profile.
#
#   bench/window_run.sh        (after ./test.sh; BUILD_DIR picks another build)
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
PROGRAM="$BUILD_DIR/app/quorvane"
SESSION="$BUILD_DIR/tools/qvn-session"
LOGBENCH="$BUILD_DIR/bench/window/qvn-bench-window-log"
LOAD="$BUILD_DIR/bench/qvn-bench-load"
SINK="$BUILD_DIR/bench/qvn-bench-sink"
SSHD=/usr/sbin/sshd
RIG_NAME=window-bench
WORK="$(mktemp -d "${TMPDIR:-/tmp}/qvn-window-bench.XXXXXX")"
# shellcheck source=bench/tunnel_rig.sh
source "$ROOT/bench/tunnel_rig.sh"
for f in "$PROGRAM" "$SESSION" "$LOGBENCH" "$LOAD"; do
  [ -x "$f" ] || { echo "$RIG_NAME: $f is missing (build first)" >&2; exit 2; }
done
command -v xdotool >/dev/null || { echo "$RIG_NAME: xdotool is missing" >&2; exit 2; }

pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  [ -n "${SSHD_PID:-}" ] && kill "$SSHD_PID" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

rig_xvfb
pids+=("$XVFB_PID")
export HOME="$WORK/user" XDG_CONFIG_HOME="$WORK/user/.config"
mkdir -p "$HOME"

now_ms() { date +%s%3N; }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

# ---------------------------------------------------------- start-up
times=()
for _ in 1 2 3 4 5; do
  t0=$(now_ms)
  "$PROGRAM" >/dev/null 2>&1 &
  pid=$!
  xdotool search --sync --onlyvisible --name '^QVN \| Quorvane$' >/dev/null
  times+=($(( $(now_ms) - t0 )))
  kill -TERM "$pid"
  wait "$pid" || true
done
echo "start-up to window shown: median $(printf '%s\n' "${times[@]}" | median) ms (runs: ${times[*]})"

# ---------------------------------------------------------- 10 000 log lines
"$LOGBENCH" 10000

# ---------------------------------------------------------- a connected session
rig_keys window-bench
rig_start_sshd "KexAlgorithms +diffie-hellman-group14-sha1" "HostKeyAlgorithms +ssh-rsa"
rig_start_sink
rig_home id_rsa
port="$("$LOAD" --free-port)"
cat >"$HOME_DIR/Quorvane/session.profiles/bench.qvn" <<EOF2
<QuorvaneProfile><Local BindIP="127.0.0.1"><PortMap UseServerPresetPorts="0">
<Port Type="0" Local="$port" DestAddr="127.0.0.1:$SINK_PORT"/></PortMap></Local>
<Remote Address="$(id -un)@127.0.0.1:$SSHD_PORT"><SSH><UserAuth Methods="publickey"/></SSH></Remote></QuorvaneProfile>
EOF2
wait_port() {
  for _ in $(seq 200); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
rss_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status"; }

"$PROGRAM" "$HOME_DIR/Quorvane/session.profiles/bench.qvn" >"$WORK/program.log" 2>&1 &
program=$!
pids+=("$program")
wait_port || { echo "$RIG_NAME: the program's mapping did not listen" >&2; cat "$WORK/program.log" "$WORK/sshd.log" >&2; ls -R "$HOME_DIR" >&2; exit 1; }
exec 4<>"/dev/tcp/127.0.0.1/$port"  # one connection stays open
sleep 3
hz=$(getconf CLK_TCK)
c0=$(cpu_ticks "$program")
sleep 20
c1=$(cpu_ticks "$program")
echo "idle CPU, session connected: $(awk -v d=$((c1 - c0)) -v hz="$hz" 'BEGIN {printf "%.2f", d / hz / 20 * 100}') % of one core over 20 s"
program_rss=$(rss_kb "$program")
exec 4>&-
kill -TERM "$program"
wait "$program" || true

"$SESSION" --home "$HOME_DIR" bench >"$WORK/session.log" 2>&1 &
session=$!
pids+=("$session")
wait_port || { echo "$RIG_NAME: qvn-session's mapping did not listen" >&2; exit 1; }
sleep 3
session_rss=$(rss_kb "$session")
kill -TERM "$session"
wait "$session" || true
echo "resident memory, session connected: quorvane ${program_rss} kB (window up), qvn-session ${session_rss} kB"
