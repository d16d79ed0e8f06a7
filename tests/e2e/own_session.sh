#!/usr/bin/env bash
# Runs a test on a D-Bus session bus of its own, with a runtime folder of
# its own: the accessibility bus that starts on it puts its socket there,
# and cases sharing one folder would take each other's bus.
set -euo pipefail
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR=$runtime
dbus-run-session -- "$@"
