#!/usr/bin/env bash
# Installs the Debian packages this project needs to build, run and test, skipping those
# already present. This list is the project's one record of its system dependencies.
set -euo pipefail

packages=(
  # build
  cmake ninja-build ccache pkg-config g++ clang-format
  # SHA-256 of archived files (libcrypto)
  libssl-dev
  # Qt 6.4 and QCoro
  qt6-base-dev qt6-declarative-dev qt6-websockets-dev qt6-httpserver-dev qt6-svg-dev
  qcoro-qt6-dev qt6-qmllint-plugins qt6-l10n-tools libqt6sql6-sqlite
  # QML modules the views import (Debian's qml6-module-* do not depend on each other)
  qml6-module-qtqml qml6-module-qtqml-models qml6-module-qtqml-workerscript
  qml6-module-qtquick qml6-module-qtquick-window qml6-module-qtquick-templates
  qml6-module-qtquick-controls qml6-module-qtquick-layouts qml6-module-qtquick-dialogs
  qml6-module-qt-labs-folderlistmodel qml6-module-qt-labs-platform qml6-module-qt-labs-settings
  qml6-module-qtcore qml6-module-qttest
  # live video: Qt Multimedia's video sink and GStreamer webrtcbin (libnice must be named)
  qt6-multimedia-dev qml6-module-qtmultimedia
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev libgstreamer-plugins-bad1.0-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad
  gstreamer1.0-plugins-ugly gstreamer1.0-libav gstreamer1.0-nice gstreamer1.0-tools
  # the single-sign-on browser window (Qt WebEngine)
  qt6-webengine-dev qml6-module-qtwebengine qml6-module-qtwebchannel
  # fonts compiled into the program
  fonts-inter fonts-material-design-icons-iconfont fonts-dejavu-core
  # colour emoji for views rendered offscreen (the employee greeting's waving hand)
  fonts-noto-color-emoji
  # profiling the benchmarks (perf record / perf report)
  linux-perf
  # the renewal cookie kept in the credential store (QtKeychain reaches the Secret Service
  # through libsecret, which it loads at run time)
  qtkeychain-qt6-dev libsecret-1-0
  # tests: a Secret Service of their own inside a private D-Bus session, and a virtual display
  # with typed input for the sign-in of the restart test
  gnome-keyring dbus-daemon xvfb xdotool libgl1-mesa-dri
  # tests: the Windows code syntax-checked with the MinGW cross compiler
  g++-mingw-w64-x86-64-posix
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
