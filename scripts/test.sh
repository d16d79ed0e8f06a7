#!/usr/bin/env bash
# Sets up the machine, then builds and runs every test twice: a normal
# build (then the control installed and built against, and its reference),
# and one with AddressSanitizer and UndefinedBehaviorSanitizer that stops
# at the first error; then the viewer's threads under ThreadSanitizer; then
# fuzzes the parsers of outside input.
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

# The viewer's threads under ThreadSanitizer: its jobs, the store, the
# loads, the check, logos, guides and the update, the player, and the
# whole program driven on a private X server. GLib, GStreamer, GTK and
# WebKit come uninstrumented: their own synchronisation is invisible to
# ThreadSanitizer, so only accesses from our instrumented code are judged.
cmake -S . -B build-tsan -G Ninja -DZNV_SANITIZE=thread -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build-tsan -j "$(nproc)" --target app_tests guide_tests player_tests znv_tests
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:ignore_noninstrumented_modules=1
build-tsan/tests/app_tests --gtest_brief=1
build-tsan/tests/guide_tests --gtest_brief=1
build-tsan/tests/player_tests --gtest_brief=1
build-tsan/tests/znv_tests --gtest_brief=1
unset TSAN_OPTIONS

# The parsers of outside input, fuzzed for a short while each.
bash scripts/fuzz.sh 15
