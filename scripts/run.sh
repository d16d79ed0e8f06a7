#!/usr/bin/env bash
# Sets up the machine, builds, and runs the viewer on its built-in demo
# directory (no network needed). On a machine without a desktop it runs
# the demo under Xvfb instead and writes a picture of the window.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh build
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  shot="$PWD/znv-demo.png"
  echo "run: no desktop here (neither DISPLAY nor WAYLAND_DISPLAY is set)."
  echo "run: running the demo under Xvfb: it opens the first category, plays its first channel"
  echo "run: and writes a picture of the window to $shot"
  exec xvfb-run -a ./build/app/znv --demo --screenshot "$shot"
fi
exec ./build/app/znv --demo "$@"
