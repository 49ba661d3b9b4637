#!/usr/bin/env bash
# Configures the one instrumented build that scripts/sanitize.sh and
# scripts/fuzz.sh share, in build-sanitize/: clang with AddressSanitizer,
# UndefinedBehaviorSanitizer and the fuzzers' coverage, -O1 with line
# tables (reports name file and line); prints its folder.
#   scripts/instrumented_build.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh" clang libclang-rt-14-dev >&2
build="$root/build-sanitize"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DSANITIZE=ON -DFUZZ=ON -DBUILD_BENCHMARKS=OFF \
  -DCMAKE_UNITY_BUILD=ON >/dev/null
echo "$build"
