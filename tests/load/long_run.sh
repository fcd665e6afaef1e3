#!/usr/bin/env bash
# Long run of one qvn-session (not part of CI): keep-alive on, against an sshd
# of its own on 127.0.0.1, for MINUTES minutes (default 30) of mixed traffic
# through a static and a SOCKS 5 mapping: connections held open and idle for
# the whole run, long streams both ways in the background, and in turn
# parallel streams, bursts and series of short connections, and quiet spells
# with idle connections held across keep-alive periods. Every byte is checked (the load generator and sink of bench/).
# The program's resident memory, threads and descriptors are sampled every
# SAMPLE_SECONDS (default 10) into a CSV.
#
#   tests/load/long_run.sh [MINUTES]
#
# Exit status 1 when a byte is wrong or missing, a connection fails, an idle
# connection is dropped, the program ends by itself or does not stop cleanly,
# its threads or descriptors do not come back after the traffic of a round, or
# its memory grows: the idle RSS of the last third of the run above the
# highest idle RSS of the first third by more than GROWTH_KB (default 8192).
# Exit status 2 for a set-up failure. The CSVs (all samples, and one idle
# sample per round) and the logs stay in the work folder, whose path is
# printed; KEEP=0 removes it after a passing run.
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
MINUTES="${1:-30}"
SAMPLE_SECONDS="${SAMPLE_SECONDS:-10}"
GROWTH_KB="${GROWTH_KB:-8192}"
KEEPALIVE_SECONDS=5
case "$MINUTES" in
  ''|*[!0-9]*) echo "usage: tests/load/long_run.sh [MINUTES]" >&2; exit 2 ;;
esac

LOAD="$BUILD_DIR/bench/qvn-bench-load"
SINK="$BUILD_DIR/bench/qvn-bench-sink"
OURS="$BUILD_DIR/tools/qvn-session"
SSHD=/usr/sbin/sshd
RIG_NAME=long_run
# shellcheck source=bench/tunnel_rig.sh
source "$ROOT/bench/tunnel_rig.sh"

rig_configure
cmake --build "$BUILD_DIR" --target qvn-bench-load qvn-bench-sink qvn-session -j "$(nproc)" >/dev/null
for tool in "$SSHD" /usr/bin/ssh-keygen; do
  [ -x "$tool" ] || { echo "long_run: $tool is missing" >&2; exit 2; }
done

WORK="$(mktemp -d "${TMPDIR:-/tmp}/qvn-long-run.XXXXXX")"
SSHD_PID="" SINK_PID="" OURS_PID="" BACKGROUND_PID="" SAMPLER_PID="" HELD_STATIC_PID="" HELD_SOCKS_PID=""
PASSED=0
cleanup() {
  for pid in "$BACKGROUND_PID" "$HELD_STATIC_PID" "$HELD_SOCKS_PID" "$SAMPLER_PID" "$OURS_PID" "$SINK_PID" \
             "$SSHD_PID"; do
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  done
  wait 2>/dev/null || true
  if [ "$PASSED" = 1 ] && [ "${KEEP:-1}" = 0 ]; then rm -rf "$WORK"; fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM
rig_raise_fd_limit

fail() {
  echo "long_run: FAILED: $*" >&2
  echo "long_run: logs and samples in $WORK" >&2
  exit 1
}

# ---------------------------------------------------------------- set-up
USER_NAME="$(id -un)"
rig_keys qvn-long
rig_start_sshd "HostKeyAlgorithms +ssh-rsa" "KexAlgorithms +diffie-hellman-group14-sha1" "RekeyLimit 256M"
rig_start_sink
rig_home long_rsa
STATIC_PORT="$("$LOAD" --free-port)"
DYNAMIC_PORT="$("$LOAD" --free-port)"
cat >"$HOME_DIR/Quorvane/session.profiles/long.qvn" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<QuorvaneProfile>
  <Local BindIP="127.0.0.1">
    <PortMap UseServerPresetPorts="0">
      <Port Type="0" Local="$STATIC_PORT" DestAddr="127.0.0.1:$SINK_PORT"/>
      <Port Type="1" Local="$DYNAMIC_PORT"/>
    </PortMap>
  </Local>
  <Remote Address="$USER_NAME@127.0.0.1:$SSHD_PORT">
    <SSH KeepAliveIdleTime="$KEEPALIVE_SECONDS">
      <UserAuth Methods="publickey" KeyFile_publickey="long_rsa"/>
    </SSH>
  </Remote>
</QuorvaneProfile>
EOF
mkfifo "$WORK/ours.in"
"$OURS" --home "$HOME_DIR" long <"$WORK/ours.in" >"$WORK/ours.out" 2>"$WORK/ours.err" &
OURS_PID=$!
exec 3>"$WORK/ours.in"  # its standard input stays open: no prompt is cancelled
for _ in $(seq 1 600); do
  grep -qx "Ready!" "$WORK/ours.out" && break
  kill -0 "$OURS_PID" 2>/dev/null || break
  sleep 0.05
done
grep -qx "Ready!" "$WORK/ours.out" || { cat "$WORK/ours.out" "$WORK/ours.err" >&2; echo "long_run: qvn-session did not get ready" >&2; exit 2; }

# status FIELD: VmRSS (KB) or Threads of the program; fds: its descriptors.
status() { awk -v k="$1:" '$1 == k { print $2 }' "/proc/$OURS_PID/status" 2>/dev/null || echo 0; }
fds() { ls "/proc/$OURS_PID/fd" 2>/dev/null | wc -l; }
alive() { kill -0 "$OURS_PID" 2>/dev/null; }
# Bytes our side has sent on the gateway connection (ss), for the keep-alive.
gateway_bytes_sent() {
  command -v ss >/dev/null 2>&1 || { echo ""; return; }
  ss -tinH state established "( dport = :$SSHD_PORT )" 2>/dev/null |
    grep -o 'bytes_sent:[0-9]*' | head -1 | cut -d: -f2
}

START=$SECONDS
END=$((START + MINUTES * 60))
# Connections open and idle for the whole run, through both mappings; each
# must still be open at the end.
LONG_HELD=10
"$LOAD" --case hold --count "$LONG_HELD" --hold-seconds $((MINUTES * 60 + 30)) --port "$STATIC_PORT" \
  --timeout $((MINUTES * 60 + 600)) >"$WORK/held-static.txt" 2>>"$WORK/load.err" &
HELD_STATIC_PID=$!
"$LOAD" --case hold --count "$LONG_HELD" --hold-seconds $((MINUTES * 60 + 30)) --port "$DYNAMIC_PORT" \
  --socks "$SINK_PORT" --timeout $((MINUTES * 60 + 600)) >"$WORK/held-socks.txt" 2>>"$WORK/load.err" &
HELD_SOCKS_PID=$!
# The idle program: its threads and descriptors with those connections open.
for _ in $(seq 1 300); do
  [ "$(status Threads)" -ge $((2 * LONG_HELD + 4)) ] && break
  sleep 0.1
done
sleep 1
BASE_THREADS="$(status Threads)"
BASE_FDS="$(fds)"
echo "phase" >"$WORK/phase"
echo "elapsed_s,phase,rss_kb,threads,fds" >"$WORK/samples.csv"
(
  while kill -0 "$OURS_PID" 2>/dev/null; do
    echo "$((SECONDS - START)),$(cat "$WORK/phase"),$(status VmRSS),$(status Threads),$(fds)" >>"$WORK/samples.csv"
    sleep "$SAMPLE_SECONDS"
  done
) &
SAMPLER_PID=$!

# run NAME LOADARGS...: one checked case; its result line goes to results.txt.
run() {
  local name=$1
  shift
  echo "$name" >"$WORK/phase"
  local line
  line="$("$LOAD" "$@" --timeout 600 2>>"$WORK/load.err" || true)"
  echo "$((SECONDS - START)) $name $line" >>"$WORK/results.txt"
  case "$line" in
    *" ok=1 "*) ;;
    *) fail "$name: ${line:-no result line}" ;;
  esac
  alive || fail "qvn-session ended during $name: $(tail -3 "$WORK/ours.out")"
}

# Long connections in the background, the whole run: one stream at a time,
# alternately down through SOCKS and up through the static mapping. While
# the file "pause" exists it starts none and says so with "background.idle".
(
  n=0
  while [ $SECONDS -lt $END ]; do
    if [ -f "$WORK/pause" ]; then
      touch "$WORK/background.idle"
      sleep 0.2
      continue
    fi
    rm -f "$WORK/background.idle"
    if [ $((n % 2)) = 0 ]; then
      args=(--case down --bytes 2G --port "$DYNAMIC_PORT" --socks "$SINK_PORT")
    else
      args=(--case up --bytes 2G --port "$STATIC_PORT")
    fi
    line="$("$LOAD" "${args[@]}" --timeout 900 2>>"$WORK/load.err" || true)"
    echo "$((SECONDS - START)) background-${args[1]} $line" >>"$WORK/results.txt"
    case "$line" in *" ok=1 "*) ;; *) echo "background: $line" >"$WORK/background.failed"; exit 1 ;; esac
    n=$((n + 1))
  done
  touch "$WORK/background.idle"
) &
BACKGROUND_PID=$!

echo "long_run: $MINUTES min, qvn-session pid $OURS_PID, keep-alive $KEEPALIVE_SECONDS s, work folder $WORK"
echo "round,elapsed_s,rss_kb,threads,fds,keepalive_bytes" >"$WORK/idle.csv"
ROUND=0
while [ $SECONDS -lt $END ]; do
  ROUND=$((ROUND + 1))
  run static-mixed --case mixed --streams 8 --bytes 512M --port "$STATIC_PORT"
  run socks-burst --case burst --count 200 --size 4096 --port "$DYNAMIC_PORT" --socks "$SINK_PORT"
  run static-seq --case seq --count 300 --size 1024 --port "$STATIC_PORT"
  run socks-mixed --case mixed --streams 4 --bytes 256M --port "$DYNAMIC_PORT" --socks "$SINK_PORT"
  run static-burst --case burst --count 100 --size 65536 --port "$STATIC_PORT"
  run socks-seq --case seq --count 200 --size 1024 --port "$DYNAMIC_PORT" --socks "$SINK_PORT"
  # Quiet: the background stream finishes its run and starts no other.
  echo "pause" >"$WORK/phase"
  rm -f "$WORK/background.idle"
  touch "$WORK/pause"
  for _ in $(seq 1 9000); do
    [ -f "$WORK/background.idle" ] && break
    [ -f "$WORK/background.failed" ] && fail "$(cat "$WORK/background.failed")"
    sleep 0.1
  done
  [ -f "$WORK/background.idle" ] || fail "round $ROUND: the background stream did not pause"
  # Idle connections held across keep-alive periods: with no traffic at all
  # the keep-alive is the only thing our side sends to the gateway.
  # What our side sends meanwhile is measured from 2 s after the start (the
  # connections are open by then) to 1 s before they close.
  echo "held-idle" >"$WORK/phase"
  "$LOAD" --case hold --count 50 --hold-seconds $((3 * KEEPALIVE_SECONDS)) --port "$DYNAMIC_PORT" \
    --socks "$SINK_PORT" --timeout 600 >"$WORK/held-idle.txt" 2>>"$WORK/load.err" &
  hold_pid=$!
  sleep 2
  sent_before="$(gateway_bytes_sent)"
  sleep $((3 * KEEPALIVE_SECONDS - 3))
  sent_after="$(gateway_bytes_sent)"
  wait "$hold_pid" || true
  line="$(cat "$WORK/held-idle.txt")"
  echo "$((SECONDS - START)) held-idle $line" >>"$WORK/results.txt"
  case "$line" in *" ok=1 "*) ;; *) fail "held-idle: ${line:-no result line}" ;; esac
  keepalive=""
  [ -n "$sent_before" ] && [ -n "$sent_after" ] && keepalive=$((sent_after - sent_before))
  # Back to idle: the program's threads and descriptors return to where they
  # were.
  echo "idle" >"$WORK/phase"
  back=0
  for _ in $(seq 1 600); do
    if [ "$(status Threads)" -le "$BASE_THREADS" ] && [ "$(fds)" -le "$BASE_FDS" ]; then back=1; break; fi
    sleep 0.1
  done
  [ $back = 1 ] || fail "round $ROUND: $(status Threads) threads (idle $BASE_THREADS), $(fds) descriptors (idle $BASE_FDS)"
  echo "$ROUND,$((SECONDS - START)),$(status VmRSS),$(status Threads),$(fds),$keepalive" >>"$WORK/idle.csv"
  rm -f "$WORK/pause"
done

echo "stop" >"$WORK/phase"
wait "$BACKGROUND_PID" || fail "$(cat "$WORK/background.failed" 2>/dev/null || echo "the background streams failed")"
BACKGROUND_PID=""
for held in "$HELD_STATIC_PID:$WORK/held-static.txt" "$HELD_SOCKS_PID:$WORK/held-socks.txt"; do
  wait "${held%%:*}" || true
  grep -q " ok=1 " "${held#*:}" || fail "connections held for the whole run: $(cat "${held#*:}")"
done
alive || fail "qvn-session ended by itself: $(tail -3 "$WORK/ours.out")"
kill -TERM "$OURS_PID"
status_ours=0
wait "$OURS_PID" || status_ours=$?
OURS_PID=""
[ "$status_ours" = 0 ] || fail "qvn-session exit status $status_ours: $(tail -3 "$WORK/ours.out")"
[ "$(tail -1 "$WORK/ours.out")" = "Session closed." ] || fail "qvn-session's last line: $(tail -1 "$WORK/ours.out")"
kill -TERM "$SINK_PID"
sink_status=0
wait "$SINK_PID" || sink_status=$?
SINK_PID=""
SINK_LINE="$(grep '^sink:' "$WORK/sink.out" || true)"
[ "$sink_status" = 0 ] || fail "the sink saw wrong bytes: $SINK_LINE"
case "$SINK_LINE" in *" bad=0"*) ;; *) fail "the sink: ${SINK_LINE:-no summary}" ;; esac

# Memory: the idle RSS of the last third of the rounds against the highest of
# the first third.
read -r FIRST_MAX LAST_MAX ROUNDS < <(awk -F, 'NR > 1 { r[NR - 1] = $3 } END {
  n = NR - 1; third = int(n / 3); if (third < 1) third = 1
  f = 0; for (i = 1; i <= third; i++) if (r[i] > f) f = r[i]
  l = 0; for (i = n - third + 1; i <= n; i++) if (r[i] > l) l = r[i]
  print f, l, n }' "$WORK/idle.csv")
KEEPALIVE_ROUNDS="$(awk -F, 'NR > 1 && $6 != "" && $6 > 0 { n++ } END { print n + 0 }' "$WORK/idle.csv")"
CONNECTIONS="$(awk '{ for (i = 1; i <= NF; i++) if (index($i, "connections=") == 1) s += substr($i, 13) } END { print s + 0 }' "$WORK/results.txt")"
BYTES="$(awk '{ for (i = 1; i <= NF; i++) if (index($i, "bytes=") == 1) s += substr($i, 7) } END { printf "%.1f", s / 1073741824 }' "$WORK/results.txt")"
PEAK="$(awk -F, 'NR > 1 && $3 > m { m = $3 } END { print m }' "$WORK/samples.csv")"
MAXTHREADS="$(awk -F, 'NR > 1 && $4 > m { m = $4 } END { print m }' "$WORK/samples.csv")"
echo "long_run: $ROUNDS rounds in $(((SECONDS - START) / 60)) min: $CONNECTIONS connections, $BYTES GiB checked; $SINK_LINE"
echo "long_run: idle threads $BASE_THREADS, descriptors $BASE_FDS ($((2 * LONG_HELD)) connections held all along); peak sampled RSS $PEAK KB, threads $MAXTHREADS"
echo "long_run: idle RSS first third max $FIRST_MAX KB, last third max $LAST_MAX KB (growth allowed $GROWTH_KB KB)"
echo "long_run: keep-alive traffic seen in $KEEPALIVE_ROUNDS of $ROUNDS idle holds"
echo "long_run: samples $WORK/samples.csv, idle samples $WORK/idle.csv"
[ "$LAST_MAX" -le $((FIRST_MAX + GROWTH_KB)) ] || fail "idle RSS grew from $FIRST_MAX KB to $LAST_MAX KB"
if command -v ss >/dev/null 2>&1 && [ "$KEEPALIVE_ROUNDS" = 0 ]; then
  fail "no keep-alive went out in any quiet spell"
fi
PASSED=1
echo "long_run: PASSED"
