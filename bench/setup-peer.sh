#!/bin/bash
# Installs what the side-by-side start-up benchmark needs and a fresh machine
# lacks: the peer softphone from Debian's packages, the session bus it will
# not start without, and the X tools the script looks for windows with.
# Installs only what is missing.
set -euo pipefail
want=()
command -v linphone >/dev/null || want+=(linphone-desktop)
command -v xwininfo >/dev/null || want+=(x11-utils)
command -v Xvfb >/dev/null || want+=(xvfb)
command -v dbus-run-session >/dev/null || want+=(dbus-daemon)
command -v ip >/dev/null || want+=(iproute2)
[ ${#want[@]} -eq 0 ] && exit 0
SUDO=
[ "$(id -u)" -eq 0 ] || SUDO=sudo
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y --no-install-recommends "${want[@]}"
