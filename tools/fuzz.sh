#!/usr/bin/env bash
# Builds the fuzz targets in build-fuzz and runs each one for a while,
# starting from a working copy of its seed corpus (fuzz/corpus-work/, not
# kept in the repository). A crash, hang, leak or undefined operation stops
# that target's run and leaves its input as fuzz/corpus-work/<name>-crash-*
# (or -timeout-*, -leak-*); the script then fails.
#
#   tools/fuzz.sh [seconds per target, default 60] [target ...]
#
# GCC builds the targets against clang's libFuzzer driver; with CXX naming a
# clang of version 16 or later, clang instruments them itself.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
export CCACHE_BASEDIR="$PWD"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Check -DQM_TESTS=OFF -DQM_FUZZ=ON >/dev/null
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for source in fuzz/*.cpp; do names+=("$(basename "$source" .cpp)"); done
fi
cmake --build build-fuzz -j"${QM_JOBS:-3}" --target "${names[@]/#/fuzz_}"
mkdir -p fuzz/corpus-work
failed=()
for name in "${names[@]}"; do
  work=fuzz/corpus-work/$name
  mkdir -p "$work"
  if [ -d "fuzz/corpus/$name" ]; then cp -n "fuzz/corpus/$name"/* "$work"/ 2>/dev/null || true; fi
  log=fuzz/corpus-work/$name.log
  status=0
  "build-fuzz/bin/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="fuzz/corpus-work/$name-" "$work" >"$log" 2>&1 || status=$?
  runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
  features=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || echo "?")
  if [ "$status" -eq 0 ]; then
    echo "$name: $runs runs in ${seconds} s, $features features, no crash"
  else
    echo "$name: FAILED after $runs runs (exit $status); see $log"
    failed+=("$name")
  fi
done
[ ${#failed[@]} -eq 0 ] || { echo "failed: ${failed[*]}"; exit 1; }
