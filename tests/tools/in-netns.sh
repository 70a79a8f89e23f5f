#!/bin/bash
# Runs a command in a private network namespace with only loopback, inside a
# private PID namespace: when the command ends, everything it started (SIP
# registrar, peers) ends with it, and no packet can leave the machine.
set -u
if [ "${VAVEZIZ_IN_NETNS:-}" != 1 ]; then
  userns=()
  [ "$(id -u)" -ne 0 ] && userns=(--map-root-user)
  export VAVEZIZ_IN_NETNS=1
  exec unshare "${userns[@]}" --net --pid --fork --kill-child --mount-proc "$0" "$@"
fi
ip link set lo up
# liblinphone treats a namespace without a default route as "network down".
ip route add default dev lo 2>/dev/null || true
"$@"
