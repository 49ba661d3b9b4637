#!/usr/bin/env bash
# Seed sweeps: one run of PROGRAM per seed, through GNU parallel, on this
# machine or on the machines of an ssh login file; then one summary.
#
#   scripts/sweep.sh PROGRAM SETTINGS --seeds A-B [--assess N] [--jobs J]
#                    [--out DIR] [--sshloginfile FILE] [-- PROGRAM OPTIONS...]
#   scripts/sweep.sh --summarize DIR
#
# Each seed S gets DIR/seed-S.json, a copy of SETTINGS with "seed" set to S
# (written by the program's --check, so it is also checked), and its run
# writes DIR/seed-S.log, .best.json (--save-best), .png (--plot), .out and
# .err (standard output and error) and .time. DIR/summary.csv then holds one
# row per seed (seed, exit status, final best and mean fitness, the
# assessment's figures with --assess, wall seconds) and the table with the
# mean and standard deviation of every column is printed.
#
# With --jobs J each run uses J threads and as many runs go at once as the
# machine has cores over J. With --sshloginfile, the runs are spread over
# the machines listed there (GNU parallel's format); PROGRAM must then be
# installed at the same path on each of them.
set -euo pipefail

usage() {
  sed -n '4,7p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

# The figures of one seed's run, as a CSV row.
summary_row() {
  local dir=$1 seed=$2
  local out="$dir/seed-$seed.out" log="$dir/seed-$seed.log" time="$dir/seed-$seed.time"
  awk -v seed="$seed" -v timefile="$time" -v logfile="$log" '
    function figure(line,  v) { v = line; sub(/^[^:]*: */, "", v); sub(/[ %(].*$/, "", v); return v }
    BEGIN {
      status = "-"; seconds = "-"
      if ((getline line < timefile) > 0) { split(line, t, " "); status = t[1]; seconds = sprintf("%.2f", t[3] - t[2]) }
      final = 0
      while ((getline line < logfile) > 0) {
        if (line ~ /Final results:/) final = 1
        else if (final && line ~ /^Fitness max:/) { best = substr(line, 13) }
        else if (final && line ~ /^Fitness avg:/) { mean = substr(line, 13); final = 0 }
      }
    }
    /^Small objects caught:/       { caught = figure($0) }
    /^Big objects avoided:/        { avoided = figure($0) }
    /^Landed partly on the pad:/   { partly = figure($0) }
    /^Pulled down before landing:/ { pulled = figure($0); if (match($0, /, [^ ]* per run/)) pulls = substr($0, RSTART + 2, RLENGTH - 10) }
    /^Mean score per run:/         { score = figure($0) }
    /^Food eaten per run:/         { food = figure($0); if (match($0, /reference rule: [^)]*/)) rfood = substr($0, RSTART + 16, RLENGTH - 16) }
    /^Poison eaten per run:/       { poison = figure($0); if (match($0, /reference rule: [^)]*/)) rpoison = substr($0, RSTART + 16, RLENGTH - 16) }
    /^Mean fitness per run:/       { fitness = figure($0) }
    END {
      if (caught != "" && pulled != "")
        printf "%s,%s,%s,%s,%s,%s,%s,%s,%s,%s,%s\n", seed, status, best, mean, caught, avoided, partly, pulled, pulls, score, seconds
      else if (caught != "")
        printf "%s,%s,%s,%s,%s,%s,%s,%s,%s\n", seed, status, best, mean, caught, avoided, partly, score, seconds
      else if (food != "")
        printf "%s,%s,%s,%s,%s,%s,%s,%s,%s,%s\n", seed, status, best, mean, food, poison, fitness, rfood, rpoison, seconds
      else
        printf "%s,%s,%s,%s,%s\n", seed, status, best, mean, seconds
    }' "$out"
}

summary_header() {
  local dir=$1 first=$2
  if grep -q '^Pulled down before landing:' "$dir/seed-$first.out" 2>/dev/null; then
    echo "seed,status,final_best,final_mean,caught_pct,avoided_pct,partly_pct,pulled_pct,pulls_per_run,score_per_run,seconds"
  elif grep -q '^Small objects caught:' "$dir/seed-$first.out" 2>/dev/null; then
    echo "seed,status,final_best,final_mean,caught_pct,avoided_pct,partly_pct,score_per_run,seconds"
  elif grep -q '^Food eaten per run:' "$dir/seed-$first.out" 2>/dev/null; then
    echo "seed,status,final_best,final_mean,food_per_run,poison_per_run,fitness_per_run,reference_food,reference_poison,seconds"
  else
    echo "seed,status,final_best,final_mean,seconds"
  fi
}

# Writes DIR/summary.csv from the seeds' files and prints the table with the
# mean and standard deviation of each column.
summarize() {
  local dir=$1
  local seeds
  seeds=$(ls "$dir" | sed -n 's/^seed-\(-\{0,1\}[0-9]*\)\.json$/\1/p' | sort -n)
  [ -n "$seeds" ] || { echo "sweep: no seed-*.json in $dir" >&2; exit 2; }
  {
    summary_header "$dir" "$(echo "$seeds" | head -n 1)"
    for seed in $seeds; do summary_row "$dir" "$seed"; done
  } > "$dir/summary.csv"
  awk -F, '
    NR == 1 { for (i = 1; i <= NF; ++i) { head[i] = $i; w[i] = length($i) + 2 < 12 ? 12 : length($i) + 2 }; n = NF; next }
    { rows[NR] = $0; for (i = 3; i <= NF; ++i) if ($i != "" && $i != "-") { s[i] += $i; q[i] += $i * $i; c[i]++ } }
    END {
      line = ""; for (i = 1; i <= n; ++i) line = line sprintf("%-*s", w[i], head[i]); print line
      for (r = 2; r <= NR; ++r) { split(rows[r], f, ","); line = ""; for (i = 1; i <= n; ++i) line = line sprintf("%-*s", w[i], f[i]); print line }
      m = sprintf("%-*s%-*s", w[1], "mean", w[2], ""); d = sprintf("%-*s%-*s", w[1], "sd", w[2], "")
      for (i = 3; i <= n; ++i) {
        if (c[i] > 0) {
          mu = s[i] / c[i]; var = c[i] > 1 ? (q[i] - c[i] * mu * mu) / (c[i] - 1) : 0
          if (var < 1e-9 * (mu * mu + 1)) var = 0
          m = m sprintf("%-*.4g", w[i], mu); d = d sprintf("%-*.4g", w[i], sqrt(var))
        } else { m = m sprintf("%-*s", w[i], "-"); d = d sprintf("%-*s", w[i], "-") }
      }
      print m; print d
    }' "$dir/summary.csv"
  echo "summary: $dir/summary.csv"
}

if [ "${1:-}" = "--summarize" ]; then
  [ $# -eq 2 ] || usage
  summarize "$2"
  exit 0
fi

[ $# -ge 2 ] || usage
program=$1 settings=$2
shift 2
seeds="" assess="" jobs=1 out="" sshloginfile=""
extra=()
while [ $# -gt 0 ]; do
  case $1 in
    --seeds) seeds=${2:?}; shift 2 ;;
    --assess) assess=${2:?}; shift 2 ;;
    --jobs) jobs=${2:?}; shift 2 ;;
    --out) out=${2:?}; shift 2 ;;
    --sshloginfile) sshloginfile=${2:?}; shift 2 ;;
    --) shift; extra=("$@"); break ;;
    *) echo "sweep: unknown option $1" >&2; usage ;;
  esac
done
[[ $seeds =~ ^([0-9]+)-([0-9]+)$ ]] || { echo "sweep: --seeds needs A-B, got '$seeds'" >&2; exit 2; }
first=${BASH_REMATCH[1]} last=${BASH_REMATCH[2]}
[ "$first" -le "$last" ] || { echo "sweep: --seeds $seeds is empty" >&2; exit 2; }
[[ $jobs =~ ^[1-9][0-9]*$ ]] || { echo "sweep: --jobs needs a whole number above 0, got '$jobs'" >&2; exit 2; }
[ -z "$assess" ] || [[ $assess =~ ^[1-9][0-9]*$ ]] || { echo "sweep: --assess needs a whole number above 0" >&2; exit 2; }
command -v parallel >/dev/null || { echo "sweep: GNU parallel is missing (Debian package parallel)" >&2; exit 2; }
case $program in */*) program=$(cd "$(dirname "$program")" && pwd)/$(basename "$program") ;; esac
out=${out:-sweep-$(basename "$program")-$(date +%Y%m%d-%H%M%S)}
mkdir -p "$out"
out=$(cd "$out" && pwd)

# Every seed's settings, written and checked before anything runs.
for seed in $(seq "$first" "$last"); do
  if ! "$program" "$settings" --set "seed=$seed" --check > "$out/seed-$seed.json" 2> "$out/seed-$seed.err"; then
    cat "$out/seed-$seed.err" >&2
    exit 2
  fi
done

options=(--headless --quiet --jobs "$jobs")
[ -z "$assess" ] || options+=(--assess "$assess")
options+=("${extra[@]}")
quoted_program=$(printf '%q' "$program")
quoted_options=$(printf '%q ' "${options[@]}")
# The run's exit status, start and end go to .time; the outputs beside it.
job="t0=\$(date +%s.%N); $quoted_program {} $quoted_options--log {.}.log --save-best {.}.best.json --plot {.}.png > {.}.out 2> {.}.err; \
s=\$?; echo \$s \$t0 \$(date +%s.%N) > {.}.time"

parallel_options=(--will-cite --keep-order --halt never)
cores=$(nproc)
if [ -n "$sshloginfile" ]; then
  parallel_options+=(--sshloginfile "$sshloginfile" --workdir ... --transferfile {}
                     --return {.}.log --return {.}.best.json --return {.}.png --return {.}.out --return {.}.err
                     --return {.}.time --cleanup)
else
  parallel_options+=(--jobs $(( cores / jobs > 0 ? cores / jobs : 1 )))
fi

echo "sweep: $(basename "$program") seeds $first to $last in $out"
cd "$out"
parallel "${parallel_options[@]}" "$job" ::: $(for s in $(seq "$first" "$last"); do echo "seed-$s.json"; done)
summarize "$out"
