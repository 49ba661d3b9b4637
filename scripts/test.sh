#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
# Progress and result lines are narrowed to 100 columns (CTest pads test
# names with dots to the longest one); compiler messages and the output of a
# failing test pass unchanged.
narrow="$root/scripts/narrow_output.awk"
# A unity build compiles the files of a target in batches: a fresh build
# takes about half the time.
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_UNITY_BUILD=ON >/dev/null
cmake --build "$root/build" -j "$(nproc)" | "$narrow"
ctest --test-dir "$root/build" --output-on-failure -j "$(nproc)" | "$narrow"
