#!/usr/bin/env bash
# Installs the control from a built tree into a scratch folder and builds
# the example program there against that copy alone: with CMake (the
# static library, by clang) and with pkg-config (the shared library, by
# g++). Each runs headless and must print the walk and the event.
#   scripts/package.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
cp -r examples/grouped_list "$scratch/source"
libdir=$(dirname "$(find "$scratch/prefix" -name qqlistbox.pc)")/..

cmake -S "$scratch/source" -B "$scratch/cmake" -G Ninja -DCMAKE_PREFIX_PATH="$scratch/prefix" \
  -DCMAKE_CXX_COMPILER=clang++-14 -DLINK_STATIC=ON >/dev/null
cmake --build "$scratch/cmake" >/dev/null

mkdir "$scratch/pkg-config"
# shellcheck disable=SC2046
g++ -std=c++20 -o "$scratch/pkg-config/grouped_list" "$scratch/source/main.cpp" \
  $(PKG_CONFIG_PATH="$libdir/pkgconfig" pkg-config --cflags --libs qqlistbox)

expected='6 rows
新闻 (open)
  [40x40] CCTV-13 新闻  正在播出
  [40x40] Euronews  正在播出
体育 (open)
  [40x40] CCTV-5 体育  正在播出
  [40x40] Eurosport 1  正在播出
play CCTV-13 新闻'
for program in "$scratch/cmake/grouped_list" "$scratch/pkg-config/grouped_list"; do
  printed=$(LD_LIBRARY_PATH="$libdir" timeout 60 xvfb-run -a "$program" --check)
  if [ "$printed" != "$expected" ]; then
    echo "package: $program printed:" >&2
    echo "$printed" >&2
    exit 1
  fi
done
static_links=$(ldd "$scratch/cmake/grouped_list")
shared_links=$(ldd "$scratch/pkg-config/grouped_list")
if [[ $static_links == *qqlistbox* || $shared_links != *libqqlistbox.so* ]]; then
  echo "package: the CMake build must link the static library, the pkg-config build the shared one" >&2
  exit 1
fi
echo "package: the installed copy builds and runs with CMake and with pkg-config"
