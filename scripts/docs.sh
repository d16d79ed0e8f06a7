#!/usr/bin/env bash
# Builds the list control's reference (docs/Doxyfile) into build/docs/html,
# or into $ZNV_DOCS_DIR/html, and fails on any Doxygen warning: a public
# name without a comment, a broken reference: scripts/docs.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
export ZNV_DOCS_DIR=${ZNV_DOCS_DIR:-$PWD/build/docs}
rm -rf "$ZNV_DOCS_DIR/html"
mkdir -p "$ZNV_DOCS_DIR"
if ! doxygen docs/Doxyfile; then
  echo "docs: Doxygen warned (above); the reference is not done" >&2
  exit 1
fi
echo "docs: $ZNV_DOCS_DIR/html/index.html"
