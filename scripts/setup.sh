#!/usr/bin/env bash
# Installs every Debian package the project needs to build, run and test.
# Idempotent: when everything is present it only asks dpkg and returns.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libboost-regex-dev libcurl4-openssl-dev libpugixml-dev libstb-dev libabsl-dev libsqlite3-dev
  libfreetype-dev libfontconfig-dev libharfbuzz-dev libfribidi-dev zlib1g-dev libxml2-dev libxml2-utils
  fonts-wqy-zenhei fonts-noto-core fonts-noto-cjk fonts-noto-color-emoji
  libgtk-3-dev libwebkit2gtk-4.1-dev libcpp-httplib-dev
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev gstreamer1.0-plugins-base
  gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-plugins-ugly
  gstreamer1.0-libav gstreamer1.0-gtk3 gstreamer1.0-x
  libgtest-dev libgmock-dev libbenchmark-dev clang-14 libclang-rt-14-dev
  xvfb xauth xdotool imagemagick xdg-utils
  doxygen dbus-daemon at-spi2-core libatk-bridge2.0-0 libatspi2.0-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
