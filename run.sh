#!/usr/bin/env bash
# Builds the Release configuration and runs the program with the options given.
set -euo pipefail
cd "$(dirname "$0")"
./tools/setup.sh
# With the compiler cache asked for (-DQM_CCACHE=ON): paths under this folder
# count as relative, so clones elsewhere share it.
export CCACHE_BASEDIR="$PWD"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DQM_TESTS=OFF >&2
# road-records makes the synthetic game to play by hand (README).
cmake --build build --target quellmoor-vantorel road-records >&2
exec ./build/bin/quellmoor-vantorel "$@"
