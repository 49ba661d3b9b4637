#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer in
# build-sanitize/ (the build scripts/fuzz.sh uses too) and runs the whole
# test suite there, the end-to-end tests of the real programs included: any
# report fails the run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# Set before the build too: test discovery runs the test programs.
export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
build=$("$root/scripts/instrumented_build.sh")
cmake --build "$build" -j "$(nproc)"
# The docs' examples are checked by the plain build's suite; here their
# shipped runs would take minutes. The scripts' tests of label python run
# no program of this build, and the contract's check only the compiler.
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 600 -LE "docs|python|build"
