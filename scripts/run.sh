#!/usr/bin/env bash
# Sets up the machine, builds, and runs the demonstration: sample list rows
# drawn by the platform's GDI into gdi-sample.png.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh build
./build/gallery/gdi-sample "${1:-gdi-sample.png}"
