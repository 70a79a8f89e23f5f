# Shared by setup.sh and test.sh: the Debian packages the client needs, and a
# quick install of whichever are missing.

BUILD_PACKAGES="cmake make g++ pkg-config
  qt6-base-dev qt6-declarative-dev qt6-declarative-dev-tools qt6-webengine-dev
  qt6-networkauth-dev qt6-multimedia-dev qt6-webview-dev qt6-httpserver-dev qt6-websockets-dev
  qt6-svg-dev
  libqt6sql6-sqlite qml6-module-qtquick-controls qml6-module-qtquick-layouts
  qml6-module-qtquick-templates qml6-module-qtquick-window qml6-module-qtqml-workerscript
  qml6-module-qtwebview qml6-module-qtwebengine qml6-module-qtquick-dialogs
  liblinphone-dev fonts-noto-cjk gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  libgl1-mesa-dri xvfb xauth xdg-utils desktop-file-utils"
TEST_PACKAGES="kamailio sip-tester libnss3-tools openssl iproute2 util-linux procps x11-utils
  libbenchmark-dev python3 clang-14 libclang-rt-14-dev ccache xdotool tzdata libgstreamer1.0-dev twm
  coreutils gdb"

# ensure_packages <package>...: installs the ones dpkg does not list as installed.
ensure_packages() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null | grep -qx installed || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -q
  "${sudo[@]}" apt-get install -y -q "${missing[@]}"
}

# build <build-dir> [cmake args...]
build() {
  local dir=$1; shift
  local launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  cmake -S "$ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" "$@"
  cmake --build "$dir" -j "$(nproc)"
}
