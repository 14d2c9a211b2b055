#!/usr/bin/env bash
# Installs every Debian 12 package the build, the tests and the demo game need.
# Used by the README's commands and by .ci/run, so the list lives only here.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config git ccache lld
  clang libclang-rt-14-dev
  libsdl2-dev libfreetype-dev libfontconfig-dev
  libvorbis-dev libtheora-dev libogg-dev libpcre2-dev
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev
  libjpeg62-turbo-dev libpng-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev libssl-dev libpixman-1-dev
  libimgui-dev libsystemd-dev dbus-daemon
  fonts-ipafont-gothic fonts-ipafont-mincho fonts-dejavu-core
  perl
  xvfb x11-apps x11-utils libx11-dev
  netpbm imagemagick libjpeg-turbo-progs golang-1.19-src ffmpeg valgrind
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
