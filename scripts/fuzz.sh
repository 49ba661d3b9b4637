#!/usr/bin/env bash
# Builds the libFuzzer targets in build-sanitize/ (the instrumented build
# scripts/sanitize.sh runs the tests in) and runs each for
# SECONDS (default 60) on its seed corpus. An input that finds a fault is
# kept in tests/fuzz/found/TARGET/, where every test build replays it from
# then on, and the script fails.
#   scripts/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(settings_tarvok settings_agent controller_tarvok controller_agent checkpoint_tarvok checkpoint_agent)

# Full stacks for every allocation: Qt is built without frame pointers, and
# the suppression of its JSON parser's leak needs the frames inside it.
export ASAN_OPTIONS="detect_leaks=1:fast_unwind_on_malloc=0"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
build=$("$root/scripts/instrumented_build.sh")
cmake --build "$build" -j "$(nproc)" --target "${targets[@]/#/fuzz_}"

# Fuzzes one target; its report goes to $2, and the status says whether it
# found a fault.
fuzz_one() {
  local target=$1 report=$2 corpus found work
  case $target in
    settings_*) corpus=settings ;;
    *) corpus=$target ;;
  esac
  found="$root/tests/fuzz/found/$target"
  work=$(mktemp -d)
  cp "$root/tests/fuzz/corpus/$corpus/"* "$work/"
  {
    echo "fuzzing $target for ${seconds}s"
    if ! (cd "$work" && "$build/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
            -max_len=65536 -print_final_stats=1 "$work" >"$work/fuzz.txt" 2>&1); then
      mkdir -p "$found"
      for f in "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-*; do
        [ -e "$f" ] && cp "$f" "$found/"
      done
      tail -n 40 "$work/fuzz.txt"
      echo "fuzz_$target found a fault; the input is kept in $found"
      rm -rf "$work"
      return 1
    fi
    grep -E "stat::number_of_executed_units|cov:" "$work/fuzz.txt" | tail -n 2
  } >"$report" 2>&1
  rm -rf "$work"
}

# As many targets at once as there are cores; reports in target order.
reports=$(mktemp -d)
trap 'rm -rf "$reports"' EXIT
status=0
pids=()
for i in "${!targets[@]}"; do
  if [ ${#pids[@]} -ge "$(nproc)" ]; then
    wait "${pids[0]}" || status=1
    pids=("${pids[@]:1}")
  fi
  fuzz_one "${targets[$i]}" "$reports/$i" &
  pids+=($!)
done
for pid in "${pids[@]}"; do
  wait "$pid" || status=1
done
for i in "${!targets[@]}"; do
  cat "$reports/$i"
done
exit $status
