#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a while on a
# scratch copy of its seed corpus: scripts/fuzz.sh [seconds per target]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-15}
targets=(directory text picture numbers playlist xmltv update)

CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -DZNV_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target "${targets[@]/%/_fuzz}"

export ASAN_OPTIONS=halt_on_error=1:detect_leaks=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
for target in "${targets[@]}"; do
  corpus=$(mktemp -d)
  log=build-fuzz/"$target".log
  cp tests/fuzz/corpus/"$target"/* "$corpus"/
  echo "fuzz: $target for ${seconds}s"
  # A failing input is left in build-fuzz/ for replaying: build-fuzz/tests/fuzz/<target>_fuzz <file>
  if ! build-fuzz/tests/fuzz/"$target"_fuzz -max_total_time="$seconds" -max_len=65536 -timeout=10 \
      -rss_limit_mb=2048 -artifact_prefix=build-fuzz/"$target"- -print_final_stats=1 "$corpus" >"$log" 2>&1; then
    grep -v '^"' "$log" | tail -n 80
    rm -rf "$corpus"
    exit 1
  fi
  grep '^stat::\(number_of_executed_units\|new_units_added\|peak_rss_mb\)' "$log"
  rm -rf "$corpus"
done
