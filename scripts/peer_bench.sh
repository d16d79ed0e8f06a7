#!/usr/bin/env bash
# Builds and runs the side-by-side benchmark against GtkTreeView, under
# Xvfb when there is no display: scripts/peer_bench.sh [benchmark options...]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh build
if [ -n "${DISPLAY:-}" ]; then
  ./build/bench/peer_bench "$@"
else
  xvfb-run -a -s "-screen 0 1280x1024x24" ./build/bench/peer_bench "$@"
fi
