#!/bin/bash
# Runs a command in a private network namespace with only loopback, inside a
# private PID namespace: when the command ends, everything it started (SIP
# registrar, peers) ends with it, and no packet can leave the machine.
# Nothing here touches the network the script was started in: its settings
# are written only once the script runs in a namespace other than that one,
# which it names to the command in VAVEZIZ_NETNS (TestEnv::inOwnNetworkNamespace).
set -u
if [ "${1:-}" != --inside ]; then
  userns=()
  [ "$(id -u)" -ne 0 ] && userns=(--map-root-user)
  exec unshare "${userns[@]}" --net --pid --fork --kill-child --mount-proc \
    "$0" --inside "$(readlink /proc/self/ns/net)" "$@"
fi
started_in=$2
shift 2
VAVEZIZ_NETNS=$(readlink /proc/self/ns/net)
# PID 1 of the PID namespace unshare made, in a network namespace that is not
# the one it was started in.
if [ $$ -ne 1 ] || [ -z "$VAVEZIZ_NETNS" ] || [ "$VAVEZIZ_NETNS" = "$started_in" ]; then
  echo "in-netns.sh: no network namespace of its own; nothing run" >&2
  exit 1
fi
export VAVEZIZ_NETNS
ip link set lo up
# The kernel picks ports for sockets bound to port 0 (the engine's SIP port)
# from this range only; the test peers take fixed ports below it
# (tests/sip/peercore.cpp), so the two never meet.
echo "32768 60999" > /proc/sys/net/ipv4/ip_local_port_range
# liblinphone declares the network down when its local address is a loopback
# one: give the namespace an address and a default route on a veth pair whose
# other end goes nowhere.
# No link-local addresses: their duplicate-address check would end a second
# after the start and tell every program watching the network (Chromium,
# liblinphone) that it changed, failing what they had in flight.
if ip link add vzns0 type veth peer name vzns1 2>/dev/null; then
  ip link set vzns0 addrgenmode none
  ip link set vzns1 addrgenmode none
  ip link set vzns1 up
  ip link set vzns0 up
  ip addr add 10.211.0.1/24 dev vzns0
  ip route add default dev vzns0
  ip -6 addr add fd00:211::1/64 dev vzns0 nodad
  ip -6 route add default dev vzns0
else
  ip route add default dev lo 2>/dev/null || true
fi
"$@"
