#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
# A unity build compiles the files of a target in batches: a fresh build
# takes about half the time.
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_UNITY_BUILD=ON >/dev/null
cmake --build "$root/build" -j "$(nproc)"
# CTest pads every test name with dots to the longest one (hundreds of
# columns here): its result lines are narrowed to 100 columns, everything
# else (the output of a failing test) passes unchanged.
ctest --test-dir "$root/build" --output-on-failure -j "$(nproc)" | "$root/scripts/narrow_ctest.awk"
