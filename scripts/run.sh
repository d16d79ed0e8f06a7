#!/usr/bin/env bash
# Sets up the machine, builds, and runs the program: for now the gallery,
# the list control's showroom. Without a desktop it draws sample list rows
# into gdi-sample.png instead.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh build
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no desktop here (DISPLAY is not set); drawing sample rows into gdi-sample.png instead"
  exec ./build/gallery/gdi-sample gdi-sample.png
fi
exec ./build/gallery/gallery "$@"
