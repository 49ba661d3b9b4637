#!/usr/bin/env bash
# Compares the program's exponential (tarvok/exponential.h) with the C
# library's expf over all 2^32 float inputs, bit for bit: once against the
# library's default code path and once against the path without AVX2 and
# FMA (glibc picks one by processor; on glibc 2.36 they disagree on two
# inputs). Lists every mismatch; fails when an input differs from both
# paths, or when a lane form (SSE2, AVX2) differs from the scalar form on
# any input. Builds in build/ as scripts/test.sh does; a few minutes on 2
# cores.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_UNITY_BUILD=ON >/dev/null
cmake --build "$root/build" --target exp_sweep -j "$(nproc)" >/dev/null
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
echo "Against the library's default code path:"
"$root/build/exp_sweep" | tee "$dir/default" || { echo "A lane form differs from the scalar form."; exit 1; }
echo
echo "Against the library's path without AVX2 and FMA (GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-FMA):"
GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-FMA "$root/build/exp_sweep" --library-only | tee "$dir/other"
inputs() { awk '/^  input/ { print $2 }' "$1" | sort; }
both=$(comm -12 <(inputs "$dir/default") <(inputs "$dir/other"))
echo
if [ -n "$both" ]; then
  echo "Inputs that differ from both of the library's paths:" $both
  exit 1
fi
echo "Every input agrees with one of the library's paths at least."
