#!/usr/bin/env bash
# Builds everything in the quick test configuration and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
./tools/setup.sh
# With the compiler cache asked for (-DQM_CCACHE=ON): paths under this folder
# count as relative, so clones elsewhere share it.
export CCACHE_BASEDIR="$PWD"
jobs=$(nproc)
cmake -S . -B build-check -G Ninja -DCMAKE_BUILD_TYPE=Check -DQM_TESTS=ON
cmake --build build-check -j"$jobs"
cd build-check
# Window tests need an X server; xvfb-run gives each run its own. Kept
# through the moments no test holds a connection: a server that resets then
# refuses the connections that come during its reset.
xvfb-run -a -s "-screen 0 1280x720x24 -nolisten tcp -noreset" \
  ctest -j"$jobs" --output-on-failure --timeout 900 "$@"
