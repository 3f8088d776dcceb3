#!/usr/bin/env bash
# Installs what qmr92 needs to build and test on Debian 12 (as root, or through sudo).
set -euo pipefail
packages=(
  g++ cmake make pkg-config
  libcli11-dev libncurses-dev libsdl2-dev libpng-dev zlib1g-dev
  libchafa-dev libjpeg62-turbo-dev libtomlplusplus-dev
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev
  ffmpeg
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  console-data tmux ncurses-term xvfb
  desktop-file-utils man-db dpkg-dev file lintian
)
. "$(dirname "$0")/apt-missing.sh"
install_missing "${packages[@]}"
