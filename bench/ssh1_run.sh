#!/usr/bin/env bash
# SSH1 benchmarks: the engine's SSH1 client (qvn-bench-ssh1-client, the
# session object in protocol mode 2) against PuTTY's plink -1 -L, through one
# SSH1 test server of our own (tests/peers/ssh1_server.py) on 127.0.0.1, for
# each SSH1 cipher, one static mapping, the same checked data, the two
# clients alternating (A B A B ...) so that a noisy machine affects both
# alike.
#
#   bench/ssh1_run.sh          256 MiB each way per run, 3 rounds
#   bench/ssh1_run.sh quick    32 MiB, 2 rounds
#
# The server is written in Python and is the slowest stage: the throughput
# figures compare the clients through the same server, they are not the
# ceiling of either client. The CPU figures are each client's own: CPU
# seconds of the client process per MiB carried (user + system, from
# /proc/PID/stat around the transfer).
# Needs a build (./test.sh makes one in build/; BUILD_DIR picks another),
# plink and puttygen (putty-tools) and /usr/bin/python3 with
# python3-cryptography. ROUNDS=N sets the A B pairs per case. The raw lines
# are kept in ${TMPDIR:-/tmp}/qvn-bench-ssh1-raw.txt. Exit status 1 when any
# run failed or the sink saw a wrong byte.
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
QUICK=0
case "${1:-}" in
  quick) QUICK=1 ;;
  "") ;;
  *) echo "usage: bench/ssh1_run.sh [quick]" >&2; exit 2 ;;
esac
BYTES=256M
ROUNDS_DEFAULT=3
if [ $QUICK -eq 1 ]; then
  BYTES=32M
  ROUNDS_DEFAULT=2
fi
ROUNDS="${ROUNDS:-$ROUNDS_DEFAULT}"

LOAD="$BUILD_DIR/bench/qvn-bench-load"
SINK="$BUILD_DIR/bench/qvn-bench-sink"
OURS="$BUILD_DIR/bench/qvn-bench-ssh1-client"
PYTHON=/usr/bin/python3
PLINK=/usr/bin/plink
RIG_NAME=ssh1-bench
# shellcheck source=bench/tunnel_rig.sh
source "$ROOT/bench/tunnel_rig.sh"

rig_configure
cmake --build "$BUILD_DIR" --target qvn-bench-load qvn-bench-sink qvn-bench-ssh1-client -j 6 >/dev/null
for tool in "$PLINK" /usr/bin/puttygen "$PYTHON"; do
  [ -x "$tool" ] || { echo "ssh1-bench: $tool is missing (putty-tools, python3-cryptography)" >&2; exit 2; }
done

WORK="$(mktemp -d "${TMPDIR:-/tmp}/qvn-bench-ssh1.XXXXXX")"
RAW="$WORK/raw.txt"
SINK_PID=""
SERVER_PID=""
CLIENT_PID=""
HOLDER_PID=""
cleanup() {
  for pid in "$CLIENT_PID" "$HOLDER_PID" "$SERVER_PID" "$SINK_PID"; do
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  done
  [ -f "$RAW" ] && cp "$RAW" "${TMPDIR:-/tmp}/qvn-bench-ssh1-raw.txt" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# ------------------------------------------------------------- server
PASSWORD=bench-ssh1-password
puttygen -q -t rsa1 -b 1024 -o "$WORK/host_rsa1" --new-passphrase /dev/null </dev/null
rig_start_sink
SERVER_PORT="$("$LOAD" --free-port)"
cat >"$WORK/server.json" <<EOF
{"port": $SERVER_PORT, "host_key_file": "$WORK/host_rsa1", "cipher_mask": [2, 3, 6],
 "user": "qvn", "passwords": ["$PASSWORD"], "auth_mask": [3]}
EOF
"$PYTHON" "$ROOT/tests/peers/ssh1_server.py" "$WORK/server.json" >"$WORK/server.log" 2>&1 &
SERVER_PID=$!
for _ in $(seq 1 200); do
  grep -q "listening on $SERVER_PORT" "$WORK/server.log" && break
  kill -0 "$SERVER_PID" 2>/dev/null || break
  sleep 0.05
done
grep -q "listening on $SERVER_PORT" "$WORK/server.log" || { cat "$WORK/server.log" >&2; exit 2; }
read -r _ BITS E N < <(grep '^HOST_KEY ' "$WORK/server.log")
FINGERPRINT="$("$PYTHON" -c "
import hashlib, sys
b = lambda v: v.to_bytes((v.bit_length() + 7) // 8, 'big')
h = hashlib.md5(b(int(sys.argv[1])) + b(int(sys.argv[2]))).hexdigest()
print(':'.join(h[i:i + 2] for i in range(0, 32, 2)))" "$N" "$E")"

# Our client's home: the server's key known. plink's home: one saved session
# per cipher, that cipher first and all of them above the warning line (batch
# mode refuses the ones below it).
HOME_DIR="$WORK/home"
mkdir -p "$HOME_DIR/Quorvane/ssh" "$WORK/plink/.putty/sessions"
echo "[127.0.0.1]:$SERVER_PORT $BITS $E $N" >"$HOME_DIR/Quorvane/ssh/known_hosts"
for cipher in 3des blowfish des; do
  order="$cipher"
  for other in 3des blowfish des; do [ "$other" = "$cipher" ] || order="$order,$other"; done
  printf 'Cipher=%s,aes,chacha20,arcfour,WARN\r\n' "$order" >"$WORK/plink/.putty/sessions/ssh1-$cipher"
done

# ------------------------------------------------------------- clients
cpu_ticks() {  # PID: user + system clock ticks of the process so far
  awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null || echo 0
}

listening() {  # PORT: true once something accepts on 127.0.0.1:PORT
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

# start_client WHO CIPHER LPORT: starts the client; CLIENT_PID; false when
# it did not get ready within 30 s.
start_client() {
  local who=$1 cipher=$2 lport=$3
  if [ "$who" = ours ]; then
    "$OURS" --home "$HOME_DIR" --gateway "$SERVER_PORT" --user qvn --password "$PASSWORD" --cipher "$cipher" \
      --local "$lport" --dest "$SINK_PORT" >"$WORK/ours.out" 2>"$WORK/ours.err" &
    CLIENT_PID=$!
    for _ in $(seq 1 600); do
      grep -q '^Ready!$' "$WORK/ours.out" && return 0
      kill -0 "$CLIENT_PID" 2>/dev/null || return 1
      sleep 0.05
    done
  else
    # plink ends with its standard input; a writer that never writes keeps
    # it open.
    rm -f "$WORK/plink.in"
    mkfifo "$WORK/plink.in"
    sleep 100000 >"$WORK/plink.in" 2>/dev/null &
    HOLDER_PID=$!
    HOME="$WORK/plink" "$PLINK" -load "ssh1-$cipher" -1 -batch -hostkey "$FINGERPRINT" -pw "$PASSWORD" -l qvn \
      -P "$SERVER_PORT" -L "127.0.0.1:$lport:127.0.0.1:$SINK_PORT" 127.0.0.1 <"$WORK/plink.in" \
      >"$WORK/plink.out" 2>"$WORK/plink.err" &
    CLIENT_PID=$!
    for _ in $(seq 1 600); do
      listening "$lport" && return 0
      kill -0 "$CLIENT_PID" 2>/dev/null || return 1
      sleep 0.05
    done
  fi
  return 1
}

stop_client() {
  kill "$CLIENT_PID" 2>/dev/null || true
  wait "$CLIENT_PID" 2>/dev/null || true
  CLIENT_PID=""
  if [ -n "$HOLDER_PID" ]; then
    kill "$HOLDER_PID" 2>/dev/null || true
    wait "$HOLDER_PID" 2>/dev/null || true
    HOLDER_PID=""
  fi
}

field() {  # LINE KEY: the value of KEY=... in a result line
  awk -v k="$2" '{ for (i = 1; i <= NF; i++) if (index($i, k "=") == 1) { print substr($i, length(k) + 2); exit } }' <<<"$1"
}

median() {
  printf '%s\n' "$@" | sort -g | awk '{ a[NR] = $1 } END { if (NR == 0) print ""; else if (NR % 2) print a[(NR + 1) / 2]; else print (a[NR / 2] + a[NR / 2 + 1]) / 2 }'
}

# run_one WHO CIPHER DIRECTION: one client run; prints "MiBps cpu_per_MiB"
# or "FAILED why".
run_one() {
  local who=$1 cipher=$2 direction=$3 lport line before after mib
  lport="$("$LOAD" --free-port)"
  if ! start_client "$who" "$cipher" "$lport"; then
    echo "FAILED the client did not start: $(tail -3 "$WORK/$who.err" 2>/dev/null | tr '\n' ' ')"
    stop_client
    return
  fi
  before="$(cpu_ticks "$CLIENT_PID")"
  line="$("$LOAD" --case "$direction" --bytes "$BYTES" --port "$lport" || true)"
  after="$(cpu_ticks "$CLIENT_PID")"
  stop_client
  echo "$who $cipher $direction $line cpu_ticks=$((after - before))" >>"$RAW"
  if [ "$(field "$line" ok)" != 1 ]; then
    echo "FAILED $(sed -n 's/.*error="\(.*\)".*/\1/p' <<<"$line")"
    return
  fi
  mib="$(awk -v b="$(field "$line" bytes)" 'BEGIN { print b / 1048576 }')"
  awk -v v="$(field "$line" value)" -v t="$((after - before))" -v hz="$(getconf CLK_TCK)" -v m="$mib" \
    'BEGIN { printf "%s %.5f\n", v, (m > 0 ? t / hz / m : 0) }'
}

FAILED=0
echo "Quorvane SSH1 benchmark ($([ $QUICK -eq 1 ] && echo quick || echo full)), $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) CPUs"
echo "SSH1 test server (Python) on 127.0.0.1:$SERVER_PORT, host key $BITS bits; $BYTES per run, $ROUNDS rounds; plink $("$PLINK" -V 2>&1 | head -1 | sed 's/plink: //')"
printf '%-9s %-5s %14s %14s %6s   %18s %18s\n' cipher dir ours plink ratio "ours cpu ms/MiB" "plink cpu ms/MiB"
for cipher in 3des blowfish des; do
  for direction in up down; do
    declare -A vals=() cpus=() fails=()
    for who in ours plink; do vals[$who]=""; cpus[$who]=""; fails[$who]=""; done
    for ((r = 0; r < ROUNDS; r++)); do
      for who in ours plink; do
        result="$(run_one "$who" "$cipher" "$direction")"
        if [[ "$result" == FAILED* ]]; then
          fails[$who]="${result#FAILED }"
          FAILED=1
        else
          vals[$who]+=" ${result% *}"
          cpus[$who]+=" ${result#* }"
        fi
      done
    done
    declare -A cell=() cpu=() med=()
    for who in ours plink; do
      if [ -n "${fails[$who]}" ] || [ -z "${vals[$who]}" ]; then
        cell[$who]="FAILED"
        cpu[$who]="-"
      else
        # shellcheck disable=SC2086
        med[$who]="$(median ${vals[$who]})"
        cell[$who]="$(printf '%8.1f MiB/s' "${med[$who]}")"
        # shellcheck disable=SC2086
        cpu[$who]="$(awk -v c="$(median ${cpus[$who]})" 'BEGIN { printf "%.2f", c * 1000 }')"
      fi
    done
    ratio="-"
    if [ -n "${med[ours]:-}" ] && [ -n "${med[plink]:-}" ]; then
      ratio="$(awk -v a="${med[ours]}" -v b="${med[plink]}" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')"
    fi
    printf '%-9s %-5s %14s %14s %6s   %18s %18s\n' "$cipher" "$direction" "${cell[ours]}" "${cell[plink]}" "$ratio" \
      "${cpu[ours]}" "${cpu[plink]}"
    for who in ours plink; do
      [ -n "${fails[$who]}" ] && echo "    $who failed: ${fails[$who]}"
    done
    unset vals cpus fails cell cpu med
  done
done

kill "$SINK_PID" 2>/dev/null || true
wait "$SINK_PID" 2>/dev/null && sink_ok=1 || sink_ok=0
SINK_PID=""
echo
cat "$WORK/sink.out"
[ $sink_ok -eq 1 ] || { echo "the sink saw wrong or missing bytes"; FAILED=1; }
exit $FAILED
