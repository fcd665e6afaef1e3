#!/usr/bin/env bash
# Tunnel benchmarks: our client (qvn-session) against OpenSSH's client
# (ssh -N -L / ssh -N -D) through one sshd of our own on 127.0.0.1, with the
# same algorithms and the same checked data, in one run, the two clients
# alternating (A B A B ...) so that a noisy machine affects both alike.
#
#   bench/run.sh          every case at full size (a few minutes)
#   bench/run.sh quick    the same cases with less data (under a minute)
#
# Needs a build (./test.sh makes one in build/; BUILD_DIR picks another),
# OpenSSH's sshd and ssh, and root or a usable /run/sshd for sshd.
# One line per case: the median of each client's runs, the ratio
# ours/OpenSSH, and each client's CPU seconds and peak RSS during the case.
# The raw result lines are kept in ${TMPDIR:-/tmp}/qvn-bench-raw.txt.
# ROUNDS=N sets the number of A B pairs of every case; BENCH_TIMING=1 adds the
# elapsed seconds after each case; ONLY=REGEX runs only the cases whose name
# and cipher ("static up aes128-cbc") match.
# Exit status 1 when any run failed or the sink saw a wrong byte.
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
QUICK=0
case "${1:-}" in
  quick) QUICK=1 ;;
  "") ;;
  *) echo "usage: bench/run.sh [quick]" >&2; exit 2 ;;
esac

LOAD="$BUILD_DIR/bench/qvn-bench-load"
SINK="$BUILD_DIR/bench/qvn-bench-sink"
OURS="${OURS:-$BUILD_DIR/tools/qvn-session}"
SSH=/usr/bin/ssh
SSHD=/usr/sbin/sshd
RIG_NAME=bench
# shellcheck source=bench/tunnel_rig.sh
source "$ROOT/bench/tunnel_rig.sh"

# ---------------------------------------------------------------- build
rig_configure
targets=(qvn-bench-load qvn-bench-sink)
if cmake --build "$BUILD_DIR" --target help 2>/dev/null | grep -q 'qvn-session'; then
  targets+=(qvn-session)
fi
cmake --build "$BUILD_DIR" --target "${targets[@]}" -j "$(nproc)" >/dev/null
HAVE_OURS=0
[ -x "$OURS" ] && HAVE_OURS=1
for tool in "$SSH" "$SSHD" /usr/bin/ssh-keygen; do
  [ -x "$tool" ] || { echo "bench: $tool is missing (package openssh-server / openssh-client)" >&2; exit 2; }
done

# ---------------------------------------------------------------- set-up
WORK="$(mktemp -d "${TMPDIR:-/tmp}/qvn-bench.XXXXXX")"
RAW="$WORK/raw.txt"
SSHD_PID=""
SINK_PID=""
cleanup() {
  [ -n "$SINK_PID" ] && kill "$SINK_PID" 2>/dev/null || true
  [ -n "$SSHD_PID" ] && kill "$SSHD_PID" 2>/dev/null || true
  [ -f "$RAW" ] && cp "$RAW" "${TMPDIR:-/tmp}/qvn-bench-raw.txt" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

rig_raise_fd_limit
USER_NAME="$(id -un)"
rig_keys qvn-bench

# The algorithms both clients are held to; the key exchange and host key are
# ones our client speaks, so the handshakes cost alike.
KEX=diffie-hellman-group14-sha1
HOSTKEY=ssh-rsa
MAC=hmac-sha1
CIPHER_CTR=aes128-ctr
CIPHER_CBC=aes128-cbc

rig_start_sshd "KexAlgorithms +$KEX" "HostKeyAlgorithms +$HOSTKEY" "Ciphers +$CIPHER_CBC" "MACs +$MAC" \
  "MaxStartups 100"
rig_start_sink
# Our client's home folder: the key in its key folder, the host key known.
rig_home bench_rsa

# ---------------------------------------------------------------- clients
# client_cmd WHO MAPPING CIPHER LOCALPORT: the argv of one client run, one
# word per line (MAPPING is "static" or "dynamic").
client_cmd() {
  local who=$1 mapping=$2 cipher=$3 lport=$4
  if [ "$who" = openssh ]; then
    printf '%s\n' "$SSH" -N -F /dev/null -i "$WORK/client_rsa" -o IdentitiesOnly=yes \
      -o UserKnownHostsFile="$WORK/known_hosts" -o StrictHostKeyChecking=yes -o BatchMode=yes \
      -o LogLevel=ERROR -o KexAlgorithms="$KEX" -o HostKeyAlgorithms="$HOSTKEY" \
      -o Ciphers="$cipher" -o MACs="$MAC" -o Compression=no -o ExitOnForwardFailure=yes \
      -o PermitLocalCommand=yes -o "LocalCommand=echo Ready!" -p "$SSHD_PORT"
    if [ "$mapping" = static ]; then
      printf '%s\n' -L "127.0.0.1:$lport:127.0.0.1:$SINK_PORT"
    else
      printf '%s\n' -D "127.0.0.1:$lport"
    fi
    printf '%s\n' "$USER_NAME@127.0.0.1"
  else
    local profile="$HOME_DIR/Quorvane/session.profiles/bench-$lport.qvn" port
    if [ "$mapping" = static ]; then
      port="<Port Type=\"0\" Local=\"$lport\" DestAddr=\"127.0.0.1:$SINK_PORT\"/>"
    else
      port="<Port Type=\"1\" Local=\"$lport\"/>"
    fi
    cat >"$profile" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<QuorvaneProfile>
  <Local BindIP="127.0.0.1">
    <PortMap UseServerPresetPorts="0">
      $port
    </PortMap>
  </Local>
  <Remote Address="$USER_NAME@127.0.0.1:$SSHD_PORT">
    <SSH KeepAliveIdleTime="0">
      <UserAuth Methods="publickey" KeyFile_publickey="bench_rsa"/>
      <KeyExchange Methods="$KEX"/>
      <HostKeyType Methods="$HOSTKEY"/>
      <Cipher Methods="$cipher"/>
      <MAC Methods="$MAC"/>
      <Compression Methods="none"/>
    </SSH>
  </Remote>
</QuorvaneProfile>
EOF
    printf '%s\n' "$OURS" --home "$HOME_DIR" "$profile"
  fi
}

# run_one WHO MAPPING CIPHER LOADARGS...: one client run; appends its result
# line to $RAW and prints it.
run_one() {
  local who=$1 mapping=$2 cipher=$3
  shift 3
  local lport target line
  lport="$("$LOAD" --free-port)"
  target=(--port "$lport")
  [ "$mapping" = dynamic ] && target+=(--socks "$SINK_PORT")
  local -a cmd
  mapfile -t cmd < <(client_cmd "$who" "$mapping" "$cipher" "$lport")
  line="$("$LOAD" "$@" "${target[@]}" --client-log "$WORK/$who.stderr" -- "${cmd[@]}" || true)"
  [ -n "$line" ] || line="result ok=0 error=\"the load generator ended without a result\""
  echo "$who $mapping $cipher $line" >>"$RAW"
  echo "$line"
}

# field LINE KEY: the value of KEY=... in a result line.
field() {
  awk -v k="$2" '{ for (i = 1; i <= NF; i++) if (index($i, k "=") == 1) { print substr($i, length(k) + 2); exit } }' <<<"$1"
}

median() {
  printf '%s\n' "$@" | sort -g | awk '{ a[NR] = $1 } END { if (NR == 0) print ""; else if (NR % 2) print a[(NR + 1) / 2]; else print (a[NR / 2] + a[NR / 2 + 1]) / 2 }'
}

FAILED=0
declare -a TPUT_RATIOS=() CONN_RATIOS=() CPU_RATIOS=() MEM_RATIOS=()

# ---------------------------------------------------------------- cases
# id | mapping | cipher | kind | full load args | quick load args | rounds full | rounds quick
# kind: tput (MiB/s, more is better), rate (connections/s, more is better),
# mem (MiB of RSS with the connections open, less is better).
CASES=(
  "static up|static|$CIPHER_CTR|tput|--case up --bytes 1G|--case up --bytes 96M|3|2"
  "static down|static|$CIPHER_CTR|tput|--case down --bytes 1G|--case down --bytes 96M|3|2"
  "static 16 streams|static|$CIPHER_CTR|tput|--case mixed --streams 16 --bytes 1G|--case mixed --streams 16 --bytes 96M|3|2"
  "static up|static|$CIPHER_CBC|tput|--case up --bytes 1G|--case up --bytes 96M|3|2"
  "static down|static|$CIPHER_CBC|tput|--case down --bytes 1G|--case down --bytes 96M|3|2"
  "static 16 streams|static|$CIPHER_CBC|tput|--case mixed --streams 16 --bytes 1G|--case mixed --streams 16 --bytes 96M|3|2"
  "static one by one|static|$CIPHER_CTR|rate|--case seq --count 1000|--case seq --count 100|3|2"
  "static half-close|static|$CIPHER_CTR|rate|--case halfclose --count 1000|--case halfclose --count 100|3|2"
  "static all at once|static|$CIPHER_CTR|rate|--case burst --count 200|--case burst --count 200|5|2"
  "socks5 up|dynamic|$CIPHER_CTR|tput|--case up --bytes 1G|--case up --bytes 96M|3|2"
  "socks5 down|dynamic|$CIPHER_CTR|tput|--case down --bytes 1G|--case down --bytes 96M|3|2"
  "socks5 16 streams|dynamic|$CIPHER_CTR|tput|--case mixed --streams 16 --bytes 1G|--case mixed --streams 16 --bytes 96M|3|2"
  "socks5 one by one|dynamic|$CIPHER_CTR|rate|--case seq --count 1000|--case seq --count 100|3|2"
  "socks5 half-close|dynamic|$CIPHER_CTR|rate|--case halfclose --count 1000|--case halfclose --count 100|3|2"
  "socks5 all at once|dynamic|$CIPHER_CTR|rate|--case burst --count 200|--case burst --count 200|5|2"
  "static idle open|static|$CIPHER_CTR|mem|--case hold --count 1000|--case hold --count 250|2|2"
)

# size_text BYTES: 1073741824 -> "1 GiB", 6291456 -> "6 MiB".
size_text() {
  awk -v b="$1" 'BEGIN { if (b >= 1073741824 && b % 1073741824 == 0) printf "%d GiB", b / 1073741824;
                         else if (b >= 1048576) printf "%g MiB", b / 1048576; else printf "%d KiB", b / 1024 }'
}

# size_bytes TEXT: "1G" -> 1073741824 (the load generator's units).
size_bytes() {
  awk -v t="$1" 'BEGIN { n = t + 0; u = substr(t, length(t));
                         if (u == "G") n *= 1073741824; else if (u == "M") n *= 1048576; else if (u == "K") n *= 1024;
                         printf "%d", n }'
}

# load_text LOADARGS...: what one run carries, for the table.
load_text() {
  local bytes=0 streams=1 count="" kind=""
  while [ $# -gt 0 ]; do
    case "$1" in
      --case) kind=$2 ;;
      --bytes) bytes=$(size_bytes "$2") ;;
      --streams) streams=$2 ;;
      --count) count=$2 ;;
    esac
    shift 2
  done
  case "$kind" in
    up|down) size_text "$bytes" ;;
    mixed) echo "$streams x $(size_text $((bytes / streams)))" ;;
    seq|burst) echo "$count x 1 KiB" ;;
    halfclose) echo "$count x 1 KiB+EOF" ;;
    hold) echo "$count conns" ;;
  esac
}

fmt_value() {  # VALUE KIND
  case "$2" in
    tput) printf '%9.1f MiB/s' "$1" ;;
    rate) printf '%8.0f conn/s' "$1" ;;
    mem) printf '%9.1f MiB  ' "$1" ;;
  esac
}

echo "Quorvane tunnel benchmark ($([ $QUICK -eq 1 ] && echo quick || echo full)), $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) CPUs"
echo "sshd $("$SSHD" -V 2>&1 | head -1 || true) on 127.0.0.1:$SSHD_PORT; kex $KEX, host key $HOSTKEY, MAC $MAC"
if [ $HAVE_OURS -eq 0 ]; then
  echo "note: $OURS is not built yet: OpenSSH's figures only"
fi

# What the harness carries with no tunnel at all: the ceiling of every figure.
direct=()
for spec in "--case up --bytes 1G" "--case down --bytes 1G" "--case mixed --streams 16 --bytes 1G" \
            "--case seq --count 1000" "--case halfclose --count 1000" "--case burst --count 200"; do
  # shellcheck disable=SC2086
  [ $QUICK -eq 1 ] && spec="${spec/1G/256M}"
  # shellcheck disable=SC2086
  line="$("$LOAD" $spec --port "$SINK_PORT" || true)"
  echo "direct - - $line" >>"$RAW"
  if [ "$(field "$line" ok)" = 1 ]; then
    direct+=("$(field "$line" case) $(printf '%.0f' "$(field "$line" value)")")
  else
    direct+=("$(field "$line" case) FAILED")
    FAILED=1
  fi
done
echo "harness alone (no tunnel): ${direct[0]} MiB/s, ${direct[1]} MiB/s, ${direct[2]} MiB/s, ${direct[3]} conn/s, ${direct[4]} conn/s, ${direct[5]} conn/s"
echo
printf '%-19s %-10s %-17s %15s %15s %6s   %-17s %-17s\n' case cipher load ours OpenSSH ratio "ours cpu  rss" "OpenSSH cpu  rss"

for entry in "${CASES[@]}"; do
  IFS='|' read -r id mapping cipher kind full quick rfull rquick <<<"$entry"
  [ -n "${ONLY:-}" ] && ! [[ "$id $cipher" =~ $ONLY ]] && continue
  args=$full
  rounds=$rfull
  [ $QUICK -eq 1 ] && { args=$quick; rounds=$rquick; }
  [ -n "${ROUNDS:-}" ] && rounds=$ROUNDS
  declare -A vals=() cpus=() rsss=() fails=()
  for who in ours openssh; do vals[$who]=""; cpus[$who]=""; rsss[$who]=""; fails[$who]=""; done
  for ((r = 0; r < rounds; r++)); do
    for who in ours openssh; do
      [ "$who" = ours ] && [ $HAVE_OURS -eq 0 ] && continue
      # shellcheck disable=SC2086
      line="$(run_one "$who" "$mapping" "$cipher" $args)"
      if [ "$(field "$line" ok)" = 1 ]; then
        vals[$who]+=" $(field "$line" value)"
        cpus[$who]+=" $(field "$line" cpu_s)"
        rsss[$who]+=" $(field "$line" rss_peak_kb)"
      else
        fails[$who]="$(sed -n 's/.*error="\(.*\)".*/\1/p' <<<"$line")"
        FAILED=1
      fi
    done
  done
  declare -A med=() mcpu=() mrss=() cell=() res=()
  for who in ours openssh; do
    if [ -n "${fails[$who]}" ]; then
      cell[$who]="FAILED"
      res[$who]="-"
    elif [ -z "${vals[$who]}" ]; then
      cell[$who]="n/a"
      res[$who]="-"
    else
      # shellcheck disable=SC2086
      med[$who]="$(median ${vals[$who]})"
      # shellcheck disable=SC2086
      mcpu[$who]="$(median ${cpus[$who]})"
      # shellcheck disable=SC2086
      mrss[$who]="$(median ${rsss[$who]})"
      cell[$who]="$(fmt_value "${med[$who]}" "$kind")"
      res[$who]="$(printf '%6.2fs %6.1fMiB' "${mcpu[$who]}" "$(awk -v k="${mrss[$who]}" 'BEGIN { print k / 1024 }')")"
    fi
  done
  ratio="-"
  if [ -n "${med[ours]:-}" ] && [ -n "${med[openssh]:-}" ]; then
    ratio="$(awk -v a="${med[ours]}" -v b="${med[openssh]}" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')"
    case "$kind" in
      tput)
        TPUT_RATIOS+=("$ratio")
        # Both clients carry the same bytes, so CPU per MiB compares as CPU.
        CPU_RATIOS+=("$(awk -v a="${mcpu[ours]}" -v b="${mcpu[openssh]}" 'BEGIN { printf "%.4f", (b > 0 ? a / b : 0) }')")
        ;;
      rate) CONN_RATIOS+=("$ratio") ;;
      mem) MEM_RATIOS+=("$ratio") ;;
    esac
  fi
  # shellcheck disable=SC2086
  printf '%-19s %-10s %-17s %15s %15s %6s   %-17s %-17s\n' "$id" "$cipher" "$(load_text $args)" "${cell[ours]}" \
    "${cell[openssh]}" "$ratio" \
    "${res[ours]}" "${res[openssh]}"
  for who in ours openssh; do
    [ -n "${fails[$who]}" ] && echo "    $who failed: ${fails[$who]}"
  done
  unset vals cpus rsss fails med mcpu mrss cell res
  [ -n "${BENCH_TIMING:-}" ] && echo "    (${SECONDS}s so far)"
done

# ---------------------------------------------------------------- summary
geomean() {
  [ $# -eq 0 ] && { echo n/a; return; }
  printf '%s\n' "$@" | awk '$1 > 0 { s += log($1); n++ } END { if (n == 0) print "n/a"; else printf "%.2f", exp(s / n) }'
}

kill "$SINK_PID" 2>/dev/null || true
wait "$SINK_PID" 2>/dev/null && sink_ok=1 || sink_ok=0
SINK_PID=""
echo
echo "$(cat "$WORK/sink.out")"
[ $sink_ok -eq 1 ] || { echo "the sink saw wrong or missing bytes"; FAILED=1; }
echo "throughput_ratio=$(geomean "${TPUT_RATIOS[@]}") connect_ratio=$(geomean "${CONN_RATIOS[@]}")" \
  "cpu_per_mb_ratio=$(geomean "${CPU_RATIOS[@]}") memory_ratio=$(geomean "${MEM_RATIOS[@]}")"
exit $FAILED
