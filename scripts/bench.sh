#!/usr/bin/env bash
# Builds the benchmarks in release mode (in build-bench/) and prints one
# table: world steps per second of both programs on one and on every usable
# thread, the tracker on each of its evaluation paths (lanes of the widest
# vector registers, SSE2 lanes, the scalar step; TARVOK_LANES) against the
# bare arithmetic of a tracker step, and whole generations of 200 adults and
# 200 children. Every figure is the median of five repetitions. Then whole
# runs: the perf case against the minimal loop, the shipped tracker
# settings' processor time in lanes against the scalar step (and against
# the tracker of another commit with --baseline REV, built in
# build-bench/baseline), and the cost of the default --checkpoint (median
# of three, with and without it). Further arguments go to cmake's configure
# step.
#
#   scripts/bench.sh [--baseline REV] [CMAKE_ARGS...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-bench"
baseline_rev=""
if [ "${1:-}" = --baseline ]; then
  baseline_rev=${2:?--baseline needs a commit}
  git -C "$root" rev-parse --verify --quiet "$baseline_rev^{commit}" >/dev/null ||
    { echo "bench.sh: --baseline $baseline_rev: no such commit" >&2; exit 2; }
  shift 2
fi
"$root/scripts/deps.sh"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
# The build's messages are shown only when it fails.
mkdir -p "$build"
if ! { cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DBUILD_BENCHMARKS=ON \
         "${launcher[@]}" "$@" &&
       cmake --build "$build" --target tracker_bench agent_bench tarvok -j "$(nproc)"; } >"$build/build.log" 2>&1; then
  cat "$build/build.log" >&2
  exit 1
fi
# The tracker of the baseline commit, from its files alone.
baseline=""
if [ -n "$baseline_rev" ]; then
  # Extracted again only for another commit, so that a build of it is kept.
  commit=$(git -C "$root" rev-parse "$baseline_rev^{commit}")
  if [ "$(cat "$build/baseline-src/.commit" 2>/dev/null)" != "$commit" ]; then
    rm -rf "$build/baseline-src"
    mkdir -p "$build/baseline-src"
    git -C "$root" archive "$commit" | tar -x -C "$build/baseline-src"
    echo "$commit" >"$build/baseline-src/.commit"
  fi
  if ! { cmake -S "$build/baseline-src" -B "$build/baseline" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
           -DBUILD_BENCHMARKS=OFF "${launcher[@]}" "$@" &&
         cmake --build "$build/baseline" --target tarvok -j "$(nproc)"; } >"$build/baseline.log" 2>&1; then
    cat "$build/baseline.log" >&2
    exit 1
  fi
  baseline="$build/baseline/tarvok"
fi

# One family of benchmarks as CSV rows: the medians of five repetitions.
measure() {  # PROGRAM FILTER
  "$build/$1" --benchmark_filter="$2" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
    --benchmark_format=csv 2>/dev/null | grep -E '^name|_median"'
}

# A column of a benchmark's median row: benchmark name, column name.
column() {  # CSV NAME COLUMN
  awk -F, -v name="$2" -v col="$3" '
    NR == 1 { for (i = 1; i <= NF; i++) { h = $i; gsub(/"/, "", h); at[h] = i } next }
    { n = $1; gsub(/"/, "", n); sub(/\/real_time/, "", n); sub(/_median$/, "", n)
      if (n == name) { print $(at[col]); exit } }' <<<"$1"
}

# The evaluation paths: the widest this processor has, then the others.
paired=$(measure tracker_bench '^tracker_against_minimal$')
widest=$(column "$paired" tracker_against_minimal label | tr -d '"')
paired_sse2=""
[ "$widest" != sse2 ] && paired_sse2=$(TARVOK_LANES=sse2 measure tracker_bench '^tracker_against_minimal$')
paired_scalar=$(TARVOK_LANES=scalar measure tracker_bench '^tracker_against_minimal$')
tracker=$(measure tracker_bench '^tracker_steps/')
tracker_generation=$(measure tracker_bench '^tracker_generation/')
agent=$(measure agent_bench '^agent_steps/')
agent_generation=$(measure agent_bench '^agent_generation/')

# The benchmarks measure one thread and every usable core.
all=$("$build/tracker_bench" --benchmark_list_tests --benchmark_filter='^tracker_steps/' | tail -n 1 |
  sed -E 's/.*threads:([0-9]+).*/\1/')

row() {  # LABEL STEPS_PER_SECOND NOTE
  awk -v label="$1" -v sps="$2" -v note="$3" 'BEGIN { printf "%-56s %8.2f M  %s\n", label, sps / 1e6, note }'
}
ratio() {  # A B: A / B with two decimals
  awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'
}
generation_row() {  # LABEL CSV THREADS
  local time one
  time=$(column "$2" "${3}/threads:$4" real_time)
  one=$(column "$2" "${3}/threads:1" real_time)
  awk -v label="$1" -v t="$time" -v one="$one" -v sps="$(column "$2" "${3}/threads:$4" steps_per_second)" '
    BEGIN { note = sprintf("%.1f ms a generation", t / 1e6)
            if (t != one) note = note sprintf(", %.2f x 1 thread", one / t)
            printf "%-56s %8.2f M  %s\n", label, sps / 1e6, note }'
}

minimal=$(column "$paired" tracker_against_minimal minimal_steps_per_second)
t1=$(column "$tracker" tracker_steps/threads:1 steps_per_second)
tn=$(column "$tracker" "tracker_steps/threads:$all" steps_per_second)
beside_minimal() {  # LABEL CSV
  row "$1" "$(column "$2" tracker_against_minimal steps_per_second)" \
    "$(column "$2" tracker_against_minimal of_minimal | xargs printf '%.2f') x the minimal loop"
}

echo "Benchmarks on $(nproc) cores (usable: $all), median of 5; steps per second in millions"
echo "Tracker evaluations in $widest lanes unless the line names another path"
printf '%-56s %10s\n' "" "steps/s"
row "minimal tracker step loop (arithmetic only)" "$minimal" "the yardstick"
beside_minimal "tracker, $widest lanes, 1 thread, beside the minimal loop" "$paired"
[ -n "$paired_sse2" ] && beside_minimal "tracker, sse2 lanes, 1 thread, beside the minimal loop" "$paired_sse2"
beside_minimal "tracker, scalar step, 1 thread, beside the minimal loop" "$paired_scalar"
row "tracker evaluations, 1 thread" "$t1" ""
[ "$all" != 1 ] && row "tracker evaluations, $all threads" "$tn" "$(ratio "$tn" "$t1") x 1 thread"
for seed in 5 12; do
  case $seed in 5) what="shared worlds, seed 5" ;; *) what="random worlds, seed 12" ;; esac
  a1=$(column "$agent" "agent_steps/threads:1/seed:$seed" steps_per_second)
  row "agent evaluations ($what), 1 thread" "$a1" ""
  if [ "$all" != 1 ]; then
    an=$(column "$agent" "agent_steps/threads:$all/seed:$seed" steps_per_second)
    row "agent evaluations ($what), $all threads" "$an" "$(ratio "$an" "$a1") x 1 thread"
  fi
done
for task in tracker agent; do
  csv=$tracker_generation
  [ $task = agent ] && csv=$agent_generation
  generation_row "$task generation 200 + 200, 1 thread" "$csv" "${task}_generation" 1
  [ "$all" != 1 ] && generation_row "$task generation 200 + 200, $all threads" "$csv" "${task}_generation" "$all"
done

# Whole runs of the perf case: the specified network, 50 adults and 50
# children, full replacement, 400 generations of one run each (39,950
# evaluations of 600 steps), median of five, against the minimal loop. The
# loop is timed on the processor clock, so one thread's runs are too (their
# user and system seconds): the ratio then holds while other work on the
# machine stretches the wall times.
perf_case() {  # THREADS [PATH]: the median wall seconds and the median processor seconds
  local dir walls=() processor=()
  dir=$(mktemp -d)
  cat >"$dir/perf.json" <<'JSON'
{
  "population": {"size": 50, "parent_count": 50},
  "evolution": {
    "mutation_probability": 0.5, "crossover_probability": 0.3, "crossover_position_random": false,
    "adult_sel_strat": 1, "adult_sel_strat_settings": {"children_count": 50, "adult_preserve_count": 0},
    "parent_sel_strat": 3, "parent_sel_strat_settings": {"tournament_k": 3},
    "stop_by_gen": true, "stop": {"generations": 400, "fitness": 1000}
  },
  "pull": false, "rep_per_gen": 1, "network": {"internal_layers_count": 0}, "seed": 1
}
JSON
  for _ in 1 2 3 4 5; do
    (cd "$dir" && TARVOK_LANES=${2:-} /usr/bin/time -f '%e %U %S' -o time.txt "$build/tarvok" perf.json --headless \
       --quiet --log run.log --jobs "$1" >/dev/null)
    walls+=("$(awk '{ print $1 }' "$dir/time.txt")")
    processor+=("$(awk '{ printf "%.2f", $2 + $3 }' "$dir/time.txt")")
  done
  rm -rf "$dir"
  echo "$(printf '%s\n' "${walls[@]}" | sort -n | sed -n 3p) $(printf '%s\n' "${processor[@]}" | sort -n | sed -n 3p)"
}
perf_steps=$((39950 * 600))
echo
echo "Whole runs of the perf case (50 + 50, 400 generations, 1 run each), median of 5;"
echo "one thread's steps per second of processor time, two threads' of wall time"
perf_row() {  # LABEL "WALL PROCESSOR"
  local wall processor
  read -r wall processor <<<"$2"
  row "$1" "$(awk -v s="$processor" -v n="$perf_steps" 'BEGIN { print n / s }')" \
    "$(awk -v s="$processor" -v n="$perf_steps" -v m="$minimal" -v w="$wall" \
         'BEGIN { printf "%.2f x the minimal loop; %.2f s processor, %.2f s wall", n / s / m, s, w }')"
}
perf1=$(perf_case 1)
perf_row "perf case, 1 thread" "$perf1"
perf_row "perf case, 1 thread, scalar step" "$(perf_case 1 scalar)"
if [ "$all" != 1 ]; then
  read -r perfn _ <<<"$(perf_case "$all")"
  row "perf case, $all threads" "$(awk -v s="$perfn" -v n="$perf_steps" 'BEGIN { print n / s }')" \
    "$(ratio "${perf1%% *}" "$perfn") x 1 thread; $perfn s wall"
fi

# The shipped tracker settings on one thread: processor seconds (user and
# system) in lanes against the scalar step, and against the baseline's
# tracker when given; the runs take turns, so that a machine that slows
# down slows all alike.
processor_seconds() {  # PROGRAM PATH: user + system seconds of one run
  local dir
  dir=$(mktemp -d)
  (cd "$dir" && TARVOK_LANES=$2 /usr/bin/time -f '%U %S' -o time.txt "$1" "$root/tarvok/settings.json" --headless \
     --quiet --log run.log --jobs 1 >/dev/null)
  awk '{ printf "%.2f\n", $1 + $2 }' "$dir/time.txt"
  rm -rf "$dir"
}
lanes_times=() scalar_times=() baseline_times=()
for _ in 1 2 3; do
  lanes_times+=("$(processor_seconds "$build/tarvok" "")")
  scalar_times+=("$(processor_seconds "$build/tarvok" scalar)")
  if [ -n "$baseline" ]; then
    baseline_times+=("$(processor_seconds "$baseline" "")")
  fi
done
lanes_s=$(printf '%s\n' "${lanes_times[@]}" | sort -n | sed -n 2p)
scalar_s=$(printf '%s\n' "${scalar_times[@]}" | sort -n | sed -n 2p)
echo
echo "The shipped tracker settings on 1 thread, processor seconds (user + system), median of 3"
printf '%-56s %7.2f s\n' "in $widest lanes" "$lanes_s"
printf '%-56s %7.2f s  lanes take %.2f of it\n' "on the scalar step" "$scalar_s" "$(ratio "$lanes_s" "$scalar_s")"
if [ -n "$baseline" ]; then
  baseline_s=$(printf '%s\n' "${baseline_times[@]}" | sort -n | sed -n 2p)
  printf '%-56s %7.2f s  lanes take %.2f of it\n' "the tracker of $baseline_rev" "$baseline_s" \
    "$(ratio "$lanes_s" "$baseline_s")"
fi

# The default --checkpoint (at most once a minute, and after the last
# generation) against no checkpoint, on whole runs of the tracker; the two
# alternate, so that a machine that slows down slows both alike.
seconds() {  # DIR ARGS...: the wall seconds of one headless run in DIR
  local dir=$1 start end
  shift
  start=$(date +%s.%N)
  (cd "$dir" && "$build/tarvok" "$root/tarvok/settings.json" --headless --quiet --log run.log "$@" >/dev/null)
  end=$(date +%s.%N)
  rm -f "$dir"/*
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f\n", b - a }'
}
median() { sort -n | sed -n 2p; }
checkpoint_row() {  # LABEL ARGS...
  local label=$1 dir plain=() kept=() a b
  shift
  dir=$(mktemp -d)
  for _ in 1 2 3; do
    plain+=("$(seconds "$dir" "$@")")
    kept+=("$(seconds "$dir" "$@" --checkpoint run.ckpt)")
  done
  rm -rf "$dir"
  a=$(printf '%s\n' "${plain[@]}" | median)
  b=$(printf '%s\n' "${kept[@]}" | median)
  awk -v label="$label" -v a="$a" -v b="$b" \
    'BEGIN { printf "%-56s %7.2f s %7.2f s  %+.1f %%\n", label, a, b, (b - a) / a * 100 }'
}
echo
echo "Whole runs with the default --checkpoint, median of 3"
printf '%-56s %9s %9s  %s\n' "" "without" "with" "overhead"
checkpoint_row "tracker, shipped settings"
checkpoint_row "tracker, 10 + 10 for 4000 generations" --set population.size=10 --set population.parent_count=10 \
  --set evolution.adult_sel_strat_settings.children_count=10 \
  --set evolution.adult_sel_strat_settings.adult_preserve_count=5 --set evolution.stop.generations=4000 \
  --set evolution.restarts=1
exit 0
