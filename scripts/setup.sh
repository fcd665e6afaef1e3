#!/usr/bin/env bash
# Installs what the build and the tests need (only the packages that are
# missing), then configures and builds into build/. Sourced by run.sh and
# test.sh; BUILD_DIR and CMAKE_ARGS may be set by the caller.
set -euo pipefail

QVN_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$QVN_ROOT/build}"

QVN_PACKAGES=(
  build-essential cmake ninja-build pkg-config
  libssl-dev zlib1g-dev libpng-dev libgtest-dev libgmock-dev libwxgtk3.2-dev
  xvfb xauth trayer xdotool dbus python3-gi gir1.2-glib-2.0 libx11-dev
  openssl openssh-server openssh-client python3-paramiko python3-cryptography
  tinyproxy dante-server curl putty-tools openssh-client-ssh1
  clang libclang-rt-14-dev
)

qvn_install_packages() {
  local missing=()
  for p in "${QVN_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
      sudo=(sudo)
    else
      echo "These packages are missing and we are not root: ${missing[*]}" >&2
      return 1
    fi
  fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -q || true
  "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
  # The package starts daemons we do not want; tests run their own.
  for svc in ssh tinyproxy danted; do
    "${sudo[@]}" systemctl disable --now "$svc" >/dev/null 2>&1 || \
      "${sudo[@]}" service "$svc" stop >/dev/null 2>&1 || true
  done
}

# Configures BUILD_DIR with CMAKE_ARGS and builds the given targets (all
# when none are given).
qvn_build() {
  local generator=() targets=()
  command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
  [ $# -gt 0 ] && targets=(--target "$@")
  cmake -S "$QVN_ROOT" -B "$BUILD_DIR" "${generator[@]}" ${CMAKE_ARGS:-}
  cmake --build "$BUILD_DIR" -j "$(nproc)" "${targets[@]}"
}
