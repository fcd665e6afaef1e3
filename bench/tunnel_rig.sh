# shellcheck shell=bash disable=SC2034  # the variables it sets are for the caller
# Sourced by bench/run.sh and tests/load/long_run.sh: the rig both drive
# qvn-session through — keys, an sshd of our own on a free 127.0.0.1 port,
# the checking sink, and a home folder for our client.
#
# The caller sets RIG_NAME (the prefix of its messages), ROOT, BUILD_DIR,
# WORK (an empty folder of its own), LOAD, SINK and SSHD. Set-up failures
# print why and exit with status 2.

# rig_configure: a build folder, when there is none yet.
rig_configure() {
  if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
    local generator=()
    command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
    cmake -S "$ROOT" -B "$BUILD_DIR" "${generator[@]}" >/dev/null
  fi
}

# rig_raise_fd_limit: a thousand tunnelled connections need more descriptors
# than the usual 1024, in the clients, in sshd and in the sink.
rig_raise_fd_limit() {
  ulimit -n 65536 2>/dev/null || ulimit -n "$(ulimit -Hn)" 2>/dev/null || true
}

# rig_keys COMMENT: $WORK/host_rsa, $WORK/client_rsa (PEM, the private-key
# format every client reads) and $WORK/authorized_keys with its public half.
rig_keys() {
  ssh-keygen -q -t rsa -b 2048 -N "" -C "$1-host" -f "$WORK/host_rsa"
  ssh-keygen -q -t rsa -b 2048 -N "" -C "$1" -m PEM -f "$WORK/client_rsa"
  cp "$WORK/client_rsa.pub" "$WORK/authorized_keys"
  chmod 600 "$WORK/client_rsa" "$WORK/authorized_keys"
}

# rig_start_sshd [CONFIG LINE]...: sshd with public-key login and forwarding,
# plus the given config lines; sets SSHD_PORT and SSHD_PID. Retries on
# another port when the port was taken.
rig_start_sshd() {
  [ "$(id -u)" -eq 0 ] && mkdir -p /run/sshd
  for _ in 1 2 3 4 5; do
    SSHD_PORT="$("$LOAD" --free-port)"
    {
      cat <<EOF
ListenAddress 127.0.0.1
Port $SSHD_PORT
HostKey $WORK/host_rsa
PidFile none
UsePAM no
StrictModes no
UseDNS no
AuthorizedKeysFile $WORK/authorized_keys
PubkeyAuthentication yes
PasswordAuthentication no
KbdInteractiveAuthentication no
PermitRootLogin prohibit-password
AllowTcpForwarding yes
PubkeyAcceptedAlgorithms +ssh-rsa
LogLevel INFO
EOF
      printf '%s\n' "$@"
    } >"$WORK/sshd_config"
    : >"$WORK/sshd.log"
    "$SSHD" -D -e -f "$WORK/sshd_config" 2>>"$WORK/sshd.log" &
    SSHD_PID=$!
    for _ in $(seq 1 200); do
      grep -q "Server listening on 127.0.0.1 port $SSHD_PORT" "$WORK/sshd.log" && return 0
      kill -0 "$SSHD_PID" 2>/dev/null || break
      sleep 0.05
    done
    kill "$SSHD_PID" 2>/dev/null || true
    wait "$SSHD_PID" 2>/dev/null || true
    SSHD_PID=""
    grep -q "Address already in use" "$WORK/sshd.log" || break
  done
  echo "$RIG_NAME: sshd did not start:" >&2
  cat "$WORK/sshd.log" >&2
  exit 2
}

# rig_start_sink: the load generator's checking sink; sets SINK_PID and
# SINK_PORT.
rig_start_sink() {
  "$SINK" "$WORK/sink.port" >"$WORK/sink.out" 2>&1 &
  SINK_PID=$!
  for _ in $(seq 1 100); do
    [ -s "$WORK/sink.port" ] && { SINK_PORT="$(cat "$WORK/sink.port")"; return 0; }
    sleep 0.05
  done
  echo "$RIG_NAME: the sink did not start" >&2
  exit 2
}

# rig_home KEYNAME: $WORK/known_hosts with the sshd's host key, and our
# client's home folder $HOME_DIR with the client key in its key folder as
# KEYNAME and that host key known.
rig_home() {
  echo "[127.0.0.1]:$SSHD_PORT $(cut -d' ' -f1,2 "$WORK/host_rsa.pub")" >"$WORK/known_hosts"
  HOME_DIR="$WORK/home"
  mkdir -p "$HOME_DIR/Quorvane/ssh/keys" "$HOME_DIR/Quorvane/session.profiles"
  cp "$WORK/client_rsa" "$HOME_DIR/Quorvane/ssh/keys/$1"
  cp "$WORK/client_rsa.pub" "$HOME_DIR/Quorvane/ssh/keys/$1.pub"
  cp "$WORK/known_hosts" "$HOME_DIR/Quorvane/ssh/known_hosts2"
}

# rig_xvfb: an X server of the rig's own (-displayfd, no race with other
# runs) with DISPLAY and the toolkit's quiet settings exported; sets XVFB_PID
# (the caller ends it).
rig_xvfb() {
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$WORK/display" >"$WORK/xvfb.log" 2>&1 &
  XVFB_PID=$!
  for _ in $(seq 100); do [ -s "$WORK/display" ] && break; sleep 0.1; done
  [ -s "$WORK/display" ] || { echo "$RIG_NAME: Xvfb did not start" >&2; cat "$WORK/xvfb.log" >&2; exit 2; }
  export DISPLAY=":$(head -n1 "$WORK/display")" NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory GDK_BACKEND=x11
}
