#!/usr/bin/env bash
# Seed sweeps and grids of settings: one run of PROGRAM per seed and
# configuration, through GNU parallel, on this machine or on the machines of
# an ssh login file; then one summary per configuration.
#
#   scripts/sweep.sh PROGRAM SETTINGS --seeds A-B [--grid KEY=V1,V2,...]...
#                    [--set KEY=VALUE]... [--assess N] [--jobs J] [--out DIR]
#                    [--sshloginfile FILE] [--compare] [-- PROGRAM OPTIONS...]
#   scripts/sweep.sh --summarize DIR
#
# Each seed S gets DIR/seed-S.json, the settings as the program's --check
# prints them (every value the run uses) with "seed" set to S, and its run
# writes DIR/seed-S.log, .csv (--stats), .best.json (--save-best), .png
# (--plot), .out and .err (standard output and error) and .time (exit
# status, start and end). DIR/summary.csv then holds one row per seed (seed,
# exit status, final best and mean fitness, the assessment's figures with
# --assess, wall seconds) and the table with the mean and standard deviation
# of every column is printed.
#
# --set KEY=VALUE (repeatable) changes a settings key for every run, as the
# program's --set does. --grid KEY=V1,V2 (repeatable; any such key) runs every
# combination of the values over the seeds, each configuration in its own
# folder DIR/KEY=V,KEY2=W holding the files above. --compare then writes the
# comparison of the configurations (scripts/compare).
#
# With --jobs J each run uses J threads and as many runs go at once as the
# machine has cores over J. With --sshloginfile, the runs are spread over
# the machines listed there (GNU parallel's format, ":" for this machine);
# PROGRAM must then be installed at the same path on each of them.
#
# DIR/sweep.txt names the program, the settings and the run options of the
# sweep, and DIR/seeds.txt its seeds: a sweep into a folder of another
# program, other settings or other options is refused. Seeds are whole
# numbers from 0 to 999999999, and a sweep makes at most 10000 runs.
#
# Exit status: 0 when every run succeeded, 1 when a run failed or has no
# result (each is named), 2 when the sweep itself was refused.
set -euo pipefail

readonly MAX_RUNS=10000 MAX_SEED=999999999
here=$(cd "$(dirname "$0")" && pwd)

usage() {
  sed -n '6,9p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

refuse() {
  echo "sweep: $*" >&2
  exit 2
}

# The first line of a file, or a word that says there was none.
first_line() {
  local line=""
  [ -f "$1" ] && line=$(head -n 1 "$1")
  echo "${line:-(no message)}"
}

# ---------------------------------------------------------------- summary

# The assessment's columns, by what the runs printed.
columns_of() {
  case $1 in
    pull) echo "caught_pct,avoided_pct,partly_pct,pulled_pct,pulls_per_run,score_per_run" ;;
    tracker) echo "caught_pct,avoided_pct,partly_pct,score_per_run" ;;
    agent) echo "food_per_run,poison_per_run,fitness_per_run,reference_food,reference_poison" ;;
    *) echo "" ;;
  esac
}

kind_of() {
  local out=$1
  if grep -q '^Pulled down before landing:' "$out" 2>/dev/null; then echo pull
  elif grep -q '^Small objects caught:' "$out" 2>/dev/null; then echo tracker
  elif grep -q '^Food eaten per run:' "$out" 2>/dev/null; then echo agent
  else echo plain
  fi
}

# The figures of one seed's run as a CSV row of KIND's columns; "-" where a
# figure is missing (a failed run).
summary_row() {
  local dir=$1 seed=$2 kind=$3
  local out="$dir/seed-$seed.out" log="$dir/seed-$seed.log" time="$dir/seed-$seed.time"
  [ -f "$out" ] || out=/dev/null
  awk -v seed="$seed" -v kind="$kind" -v timefile="$time" -v logfile="$log" '
    function figure(line,  v) { v = line; sub(/^[^:]*: */, "", v); sub(/[ %(].*$/, "", v); return v }
    function f(v) { return v == "" ? "-" : v }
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
      row = seed "," status "," f(best) "," f(mean)
      if (kind == "pull") row = row "," f(caught) "," f(avoided) "," f(partly) "," f(pulled) "," f(pulls) "," f(score)
      else if (kind == "tracker") row = row "," f(caught) "," f(avoided) "," f(partly) "," f(score)
      else if (kind == "agent") row = row "," f(food) "," f(poison) "," f(fitness) "," f(rfood) "," f(rpoison)
      print row "," seconds
    }' "$out"
}

# The seeds a sweep folder should hold: the ranges in seeds.txt and every
# seed with a settings copy.
expected_seeds() {
  local dir=$1
  {
    if [ -f "$dir/seeds.txt" ]; then
      while IFS=- read -r a b; do
        if [[ $a =~ ^[0-9]+$ && $b =~ ^[0-9]+$ ]]; then seq "$a" "$b"; fi
      done < "$dir/seeds.txt"
    fi
    find "$dir" -maxdepth 1 -name 'seed-*.json' ! -name '*.best.json' -printf '%f\n' |
      sed -n 's/^seed-\([0-9]*\)\.json$/\1/p'
  } | sort -n -u
}

# Writes DIR/summary.csv (replacing it whole) from the seeds' files, prints
# the table with the mean and standard deviation of each column, and names
# every seed that failed or has no result. Returns 1 when there is one.
summarize_one() {
  local dir=$1 label=$2
  local seeds seed kind=plain missing=() failed=0
  seeds=$(expected_seeds "$dir")
  [ -n "$seeds" ] || { echo "sweep: $dir holds no seeds" >&2; return 1; }
  # The columns follow the first run that succeeded, else the first that ran.
  for seed in $seeds; do
    if [ -f "$dir/seed-$seed.time" ] && [ "$(cut -d' ' -f1 "$dir/seed-$seed.time")" = 0 ]; then
      kind=$(kind_of "$dir/seed-$seed.out"); break
    fi
  done
  local columns
  columns=$(columns_of "$kind")
  local tmp
  tmp=$(mktemp "$dir/.summary.csv.XXXXXX")
  {
    echo "seed,status,final_best,final_mean,${columns:+$columns,}seconds"
    for seed in $seeds; do
      if [ -f "$dir/seed-$seed.time" ]; then summary_row "$dir" "$seed" "$kind"; fi
    done
  } > "$tmp"
  mv -f "$tmp" "$dir/summary.csv"
  [ -z "$label" ] || echo "== $label"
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
  for seed in $seeds; do
    if [ ! -f "$dir/seed-$seed.time" ]; then
      missing+=("$seed")
    else
      local status
      status=$(cut -d' ' -f1 "$dir/seed-$seed.time")
      if [ "$status" != 0 ]; then
        echo "sweep: ${label:+$label }seed $seed failed (exit $status): $(first_line "$dir/seed-$seed.err")" >&2
        failed=1
      fi
    fi
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "sweep: ${label:+$label }no result for seed${missing[1]:+s} ${missing[*]} (not run, or stopped before its end)" >&2
    failed=1
  fi
  return "$failed"
}

# The configurations of a sweep folder: the folder itself, or each of its
# subfolders that holds a sweep.
configurations_in() {
  local dir=$1
  if [ -f "$dir/grid.txt" ]; then
    find "$dir" -mindepth 2 -maxdepth 2 -name sweep.txt -printf '%h\n' | sed "s|^$dir/||" | sort
  elif [ -f "$dir/sweep.txt" ] || [ -n "$(find "$dir" -maxdepth 1 -name 'seed-*.json' -print -quit)" ]; then
    echo "."
  fi
}

summarize() {
  local dir=${1%/} status=0 c
  [ -d "$dir" ] || refuse "$dir: no such folder"
  local configs
  configs=$(configurations_in "$dir")
  [ -n "$configs" ] || refuse "$dir holds no sweep (no sweep.txt, grid.txt or seed-*.json)"
  while IFS= read -r c; do
    if [ "$c" = . ]; then summarize_one "$dir" "" || status=1
    else summarize_one "$dir/$c" "$c" || status=1
    fi
  done <<< "$configs"
  return "$status"
}

if [ "${1:-}" = "--summarize" ]; then
  [ $# -eq 2 ] || usage
  summarize "$2" && exit 0 || exit 1
fi

# ---------------------------------------------------------------- options

[ $# -ge 2 ] || usage
program=$1 settings=$2
shift 2
seeds="" assess="" jobs=1 out="" sshloginfile="" task="" compare=0
grid_keys=() grid_values=() overrides=()
extra=()
# A value must follow its option; an option word is not a value.
value() {
  [ "$2" -ge 2 ] || refuse "$1 needs a value"
  case $3 in --*|"") refuse "$1 needs a value, got '$3'" ;; esac
}
while [ $# -gt 0 ]; do
  case $1 in
    --seeds) value "$1" $# "${2:-}"; seeds=$2; shift 2 ;;
    --assess) value "$1" $# "${2:-}"; assess=$2; shift 2 ;;
    --jobs) value "$1" $# "${2:-}"; jobs=$2; shift 2 ;;
    --out) value "$1" $# "${2:-}"; out=$2; shift 2 ;;
    --sshloginfile) value "$1" $# "${2:-}"; sshloginfile=$2; shift 2 ;;
    --task) value "$1" $# "${2:-}"; task=$2; shift 2 ;;
    --compare) compare=1; shift ;;
    --set)
      value "$1" $# "${2:-}"
      [[ $2 =~ ^[A-Za-z0-9_.+-]+=.+$ ]] || refuse "--set needs KEY=VALUE, got '$2'"
      overrides+=("$2"); shift 2 ;;
    --grid)
      value "$1" $# "${2:-}"
      [[ $2 =~ ^([A-Za-z0-9_.+-]+)=([^,]+(,[^,]+)*)$ ]] || refuse "--grid needs KEY=V1,V2,..., got '$2'"
      for k in "${grid_keys[@]}"; do [ "$k" != "${BASH_REMATCH[1]}" ] || refuse "--grid ${BASH_REMATCH[1]} is given twice"; done
      grid_keys+=("${BASH_REMATCH[1]}") grid_values+=("${BASH_REMATCH[2]}")
      shift 2 ;;
    --) shift; extra=("$@"); break ;;
    *) refuse "unknown option $1" ;;
  esac
done
[ -n "$seeds" ] || refuse "--seeds A-B is missing"
[[ $seeds =~ ^([0-9]{1,9})-([0-9]{1,9})$ ]] ||
  refuse "--seeds needs A-B, whole numbers from 0 to $MAX_SEED, got '$seeds'"
first=$((10#${BASH_REMATCH[1]})) last=$((10#${BASH_REMATCH[2]}))
[ "$first" -le "$last" ] || refuse "--seeds $seeds is empty"
[[ $jobs =~ ^[1-9][0-9]{0,3}$ ]] || refuse "--jobs needs a whole number from 1 to 9999, got '$jobs'"
[ -z "$assess" ] || [[ $assess =~ ^[1-9][0-9]{0,8}$ ]] || refuse "--assess needs a whole number from 1 to 999999999, got '$assess'"
[ -z "$sshloginfile" ] || [ -r "$sshloginfile" ] || refuse "--sshloginfile $sshloginfile: cannot be read"
command -v parallel >/dev/null || refuse "GNU parallel is missing (Debian package parallel)"
[ -f "$settings" ] || refuse "$settings: no such settings file"
case $program in */*) ;; *) program=$(command -v "$program" || echo "$program") ;; esac
[ -x "$program" ] && [ -f "$program" ] || refuse "$program: not an executable program"
program=$(cd "$(dirname "$program")" && pwd)/$(basename "$program")
settings=$(cd "$(dirname "$settings")" && pwd)/$(basename "$settings")

# The configurations: every combination of the grid's values, as
# "KEY=V,KEY2=W" (empty without a grid).
configs=("")
for i in "${!grid_keys[@]}"; do
  next=()
  IFS=, read -r -a values <<< "${grid_values[$i]}"
  for c in "${configs[@]}"; do
    for v in "${values[@]}"; do next+=("${c:+$c,}${grid_keys[$i]}=$v"); done
  done
  configs=("${next[@]}")
done
count=$(( (last - first + 1) * ${#configs[@]} ))
[ "$count" -le "$MAX_RUNS" ] || refuse "--seeds $seeds${grid_keys[*]:+ over ${#configs[@]} configurations} makes $count runs; a sweep makes at most $MAX_RUNS"
if [ -n "$task" ]; then
  [[ $task =~ ^[1-9][0-9]{0,8}$ ]] && [ "$task" -le "$count" ] || refuse "--task needs a whole number from 1 to $count, got '$task'"
fi

# A configuration's folder name: its values, with no "/" in it.
folder_of() { [ -z "$1" ] && echo . || echo "${1//\//_}"; }
# Where a configuration's folder is, as the user named it.
where() { [ "$1" = . ] && echo "$out" || echo "$out/$1"; }
# The --set options of a configuration: the sweep's own, then its values.
sets_of() {
  local c=$1 part parts=()
  for part in "${overrides[@]}"; do printf '%s\0%s\0' --set "$part"; done
  [ -z "$c" ] && return
  IFS=, read -r -a parts <<< "$c"
  for part in "${parts[@]}"; do printf '%s\0%s\0' --set "$part"; done
}

run_options=(--headless --quiet --jobs "$jobs")
[ -z "$assess" ] || run_options+=(--assess "$assess")
run_options+=("${extra[@]}")

# ---------------------------------------------------------------- checks
# Everything is checked in a temporary folder before DIR is touched: a
# refused sweep leaves no file behind.

staging=$(mktemp -d "${TMPDIR:-/tmp}/sweep.XXXXXX")
trap 'rm -rf "$staging"' EXIT

# The configurations this call runs, with their seeds.
if [ -n "$task" ]; then
  per=$((last - first + 1))
  mine=("${configs[$(( (task - 1) / per ))]}")
  my_first=$(( first + (task - 1) % per )) my_last=$(( first + (task - 1) % per ))
else
  mine=("${configs[@]}") my_first=$first my_last=$last
fi

# PROGRAM SETTINGS --set ... --check; on failure one line naming the fault.
check() {
  local into=$1 err=$2
  shift 2
  local status=0
  "$program" "$settings" "$@" --check > "$into" 2> "$err" || status=$?
  if [ "$status" -ne 0 ]; then
    refuse "$(basename "$program") $settings $* --check failed (exit $status): $(first_line "$err")"
  fi
  [ -s "$into" ] || refuse "$(basename "$program") $settings $* --check printed no settings"
}

out=${out:-sweep-$(basename "$program")-$(date +%Y%m%d-%H%M%S)}
out=${out%/}
for c in "${mine[@]}"; do
  folder=$(folder_of "$c")
  mapfile -d '' sets < <(sets_of "$c")
  mkdir -p "$staging/$folder"
  check "$staging/$folder/identity.json" "$staging/$folder/identity.err" "${sets[@]}" --set seed=0
  {
    echo "program $program"
    echo "settings $(sha256sum < "$staging/$folder/identity.json" | cut -d' ' -f1)"
    echo "run_options ${run_options[*]}"
    echo "configuration $c"
  } > "$staging/$folder/sweep.txt"
  { echo "settings_file $settings"; echo "overrides ${overrides[*]}"; } > "$staging/$folder/about.txt"
  # A folder of another program, other settings or other options is refused.
  if [ -f "$out/$folder/sweep.txt" ]; then
    cmp -s "$out/$folder/sweep.txt" "$staging/$folder/sweep.txt" ||
      refuse "$(where "$folder") holds a sweep of another program, other settings or other options (see its sweep.txt); choose another --out"
  elif [ -d "$out/$folder" ] && [ -n "$(ls -A "$out/$folder")" ]; then
    refuse "$(where "$folder") is not empty and holds no sweep of these settings; choose another --out"
  fi
done
if [ ${#grid_keys[@]} -gt 0 ]; then
  [ ! -f "$out/sweep.txt" ] || refuse "$out holds a sweep without a grid; choose another --out"
  printf '%s\n' "${grid_keys[@]}" > "$staging/grid.txt"
  if [ -f "$out/grid.txt" ]; then
    cmp -s "$out/grid.txt" "$staging/grid.txt" || refuse "$out holds a grid over other keys; choose another --out"
  elif [ -d "$out" ] && [ -n "$(ls -A "$out")" ]; then
    refuse "$out is not empty and holds no grid; choose another --out"
  fi
fi

# Every run's settings: the checked settings with "seed" set to the run's
# seed (the checked text has it once, on a line of its own).
tasks=$staging/tasks.txt
: > "$tasks"
for c in "${mine[@]}"; do
  folder=$(folder_of "$c")
  template=$staging/$folder/identity.json
  [ "$(grep -c '^  "seed": 0,\{0,1\}$' "$template")" = 1 ] ||
    refuse "$(basename "$program") --check does not print \"seed\" as the sweep expects"
  awk -v first="$my_first" -v last="$my_last" -v dir="$staging/$folder" '
    { line[NR] = $0 }
    END {
      for (s = first; s <= last; ++s) {
        file = dir "/seed-" s ".json"
        for (i = 1; i <= NR; ++i) {
          l = line[i]
          if (l ~ /^  "seed": 0,?$/) sub(/0/, s, l)
          print l > file
        }
        close(file)
      }
    }' "$template"
  for seed in $(seq "$my_first" "$my_last"); do
    if [ "$folder" = . ]; then echo "seed-$seed.json"; else echo "$folder/seed-$seed.json"; fi
  done >> "$tasks"
done

# ---------------------------------------------------------------- runs

mkdir -p "$out" 2>/dev/null && [ -w "$out" ] || refuse "--out $out: cannot write there"
out=$(cd "$out" && pwd)
if [ ${#grid_keys[@]} -gt 0 ]; then
  grid=$(mktemp "$out/.grid.XXXXXX")
  cp "$staging/grid.txt" "$grid"
  mv -f "$grid" "$out/grid.txt"
fi
for c in "${mine[@]}"; do
  folder=$(folder_of "$c")
  mkdir -p "$out/$folder"
  # Array tasks of a cluster may start together: the first one to link the
  # description wins, the others must match it.
  ln "$staging/$folder/sweep.txt" "$out/$folder/sweep.txt" 2>/dev/null ||
    cmp -s "$out/$folder/sweep.txt" "$staging/$folder/sweep.txt" ||
    refuse "$(where "$folder") holds a sweep of another program, other settings or other options (see its sweep.txt); choose another --out"
  cp "$staging/$folder/about.txt" "$out/$folder/about.txt"
  ranges=$(mktemp "$out/$folder/.seeds.XXXXXX")
  { cat "$out/$folder/seeds.txt" 2>/dev/null || true; echo "$first-$last"; } | sort -u > "$ranges"
  mv -f "$ranges" "$out/$folder/seeds.txt"
  # A run again starts without the result of its last run.
  seq "$my_first" "$my_last" | sed "s|.*|$out/$folder/seed-&.time|" | xargs -r rm -f
  find "$staging/$folder" -maxdepth 1 -name 'seed-*.json' -exec mv -f -t "$out/$folder" {} +
done

quoted_program=$(printf '%q' "$program")
quoted_options=$(printf '%q ' "${run_options[@]}")
# The run's exit status, start and end go to .time, last: a run without one
# did not finish. A run on another machine starts in a folder of its own
# with its settings sent along; one on this machine (":" in a login file
# too) runs in DIR itself.
job="[ -f {} ] || cd $(printf '%q' "$out") || exit; t0=\$(date +%s.%N); $quoted_program {} $quoted_options--log {.}.log --stats {.}.csv --save-best {.}.best.json \
--plot {.}.png > {.}.out 2> {.}.err; s=\$?; echo \$s \$t0 \$(date +%s.%N) > {.}.time"

cd "$out"
if [ -n "$task" ]; then
  file=$(head -n 1 "$tasks")
  parallel --will-cite "$job" ::: "$file" || true
  [ -f "${file%.json}.time" ] || exit 1
  exit "$(cut -d' ' -f1 "${file%.json}.time")"
fi

parallel_options=(--will-cite --halt never --joblog "$staging/joblog")
if [ -n "$sshloginfile" ]; then
  sshloginfile=$(cd "$OLDPWD" && cd "$(dirname "$sshloginfile")" && pwd)/$(basename "$sshloginfile")
  # Each run on another machine in a temporary folder of its own (so that
  # even this machine reached over ssh keeps DIR apart); the settings go out
  # and every output comes back.
  parallel_options+=(--sshloginfile "$sshloginfile" --workdir ... --transferfile {}
                     --return {.}.log --return {.}.csv --return {.}.best.json --return {.}.png
                     --return {.}.out --return {.}.err --return {.}.time --cleanup)
else
  cores=$(nproc)
  parallel_options+=(--jobs $(( cores / jobs > 0 ? cores / jobs : 1 )))
fi

echo "sweep: $(basename "$program") seeds $first to $last${grid_keys[*]:+, ${#configs[@]} configurations} ($count runs) in $out"
# Progress on standard error: GNU parallel's ETA in a terminal; elsewhere
# (a log file, a batch job) a line whenever runs have finished, with the
# time left worked out from the time so far.
started=$(date +%s)
progress() {
  local finished=$1 now elapsed left=""
  now=$(date +%s) elapsed=$((now - started))
  [ "$finished" -eq 0 ] || [ "$finished" -ge "$count" ] ||
    left=", about $(clock $((elapsed * (count - finished) / finished))) left"
  echo "sweep: $finished of $count runs done, $(clock "$elapsed") elapsed$left" >&2
}
clock() { printf '%d:%02d:%02d' $(($1 / 3600)) $(($1 / 60 % 60)) $(($1 % 60)); }
finished_runs() { local n; n=$(wc -l < "$staging/joblog" 2>/dev/null) || n=1; echo $((n > 0 ? n - 1 : 0)); }
monitor=""
if [ -t 2 ]; then
  parallel_options+=(--eta)
else
  (
    shown=0
    # The pause holds none of the sweep's output open once it is stopped.
    while sleep 2 < /dev/null > /dev/null 2>&1; do
      n=$(finished_runs)
      if [ "$n" -ne "$shown" ] && [ "$n" -lt "$count" ]; then progress "$n"; shown=$n; fi
    done
  ) &
  monitor=$!
  trap 'kill "$monitor" 2>/dev/null || true; rm -rf "$staging"' EXIT
fi
parallel "${parallel_options[@]}" "$job" :::: "$tasks" || true
if [ -n "$monitor" ]; then
  kill "$monitor" 2>/dev/null || true
  wait "$monitor" 2>/dev/null || true
  progress "$(finished_runs)"
fi
status=0
summarize "$out" || status=1
if [ "$compare" = 1 ]; then
  /usr/bin/python3 "$here/compare" "$out" || status=1
fi
exit "$status"
