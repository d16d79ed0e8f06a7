#!/usr/bin/env bash
# Sets up the machine, then builds and runs every test twice: a normal
# build (then the control installed and built against, and its reference),
# and one with AddressSanitizer and UndefinedBehaviorSanitizer that stops
# at the first error; then fuzzes the parsers of outside input.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

bash scripts/build.sh build
(cd build && ctest -j "$(nproc)" --output-on-failure)
# The control as other programs get it: installed, and built against.
bash scripts/package.sh build
# The control's reference, which fails on any public name left undocumented.
bash scripts/docs.sh

bash scripts/build.sh build-asan -DZNV_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
(cd build-asan && ctest -j "$(nproc)" --output-on-failure)

# The parsers of outside input, fuzzed for a short while each.
bash scripts/fuzz.sh 15
