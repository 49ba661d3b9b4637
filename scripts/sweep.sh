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
# (--plot), .record.json (--record, when the program has it), .out and .err
# (standard output and error) and .time (exit status, start and end).
# DIR/summary.csv then holds one row per seed (scripts/sweep_runs.py writes
# it: the kept controller's figures, the last generation's, the
# assessment's) and the table with the mean and standard deviation of every
# column is printed.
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
# sweep, DIR/sweep.json the build (the program's sha256 and --version) and
# the settings file, DIR/seeds.txt its seeds: a sweep into a folder of
# another program or build, other settings or other options is refused.
# Seeds are whole numbers from 0 to 999999999, and a sweep makes at most
# 10000 runs.
#
# SIGINT, SIGTERM or SIGHUP stop the sweep: no further run starts, the runs
# in progress on this machine get the same signal (and end as the program
# ends on it, their outputs marked stopped), the summary is written and the
# sweep exits 128 plus the signal's number.
#
# Exit status: 0 when every run succeeded, 1 when a run failed or has no
# result (each is named), 2 when the sweep itself was refused, 128+N when
# signal N stopped it.
set -euo pipefail
unset CDPATH

readonly MAX_RUNS=10000 MAX_SEED=999999999

# Sets the variable named $1 to the absolute path of folder $2, kept whole
# (a command substitution alone drops trailing line ends).
absolute_dir() {
  local path
  path=$(cd -- "$2" && pwd && echo .) || return 1
  printf -v "$1" '%s' "${path%$'\n.'}"
}

case $0 in */*) absolute_dir here "${0%/*}" ;; *) absolute_dir here . ;; esac
python=/usr/bin/python3
[ -x "$python" ] || python=python3

usage() {
  sed -n '6,9p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

# One line naming the fault (line ends in names written as \n), exit 2.
refuse() {
  local message="sweep: $*"
  message=${message//$'\n'/\\n}
  printf '%s\n' "$message" >&2
  exit 2
}

# The first line of a file, or a word that says there was none.
first_line() {
  local line=""
  [ -f "$1" ] && line=$(head -n 1 -- "$1")
  echo "${line:-(no message)}"
}

# The summary of every configuration in a sweep folder: 0, 1 when a run
# failed or has no result, 2 for a folder without a sweep or a malformed
# file.
summarize() {
  "$python" "$here/sweep_runs.py" --summarize "$1"
}

if [ "${1:-}" = "--summarize" ]; then
  [ $# -eq 2 ] || usage
  summarize "$2" && exit 0 || exit $?
fi

# What a sweep folder's description says of its runs, but for the threads
# each run used: --jobs changes no result, so a sweep may go on with another.
identity() {
  sed -E 's/^(run_options .*) --jobs [0-9]+/\1/' -- "$1"
}

# Whether the description FILE fits this sweep's; when it does not, the
# refusal names what differs.
same_sweep() {  # FILE STAGED WHERE
  [ "$(identity "$1")" = "$(identity "$2")" ] && return 0
  local what then now line
  for what in program settings run_options configuration; do
    then=$(identity "$1" | sed -n "s/^$what //p")
    now=$(identity "$2" | sed -n "s/^$what //p")
    if [ "$then" != "$now" ]; then
      case $what in
        program) line="another program ($then; now $now)" ;;
        settings) line="other settings (checked settings sha256 ${then:0:12}, now ${now:0:12})" ;;
        run_options) line="other run options ('$then', now '$now')" ;;
        *) line="another configuration ('$then', now '$now')" ;;
      esac
      refuse "$3 holds a sweep of $line, see its sweep.txt; choose another --out"
    fi
  done
  refuse "$3 holds a sweep of another program, other settings or other options (see its sweep.txt); choose another --out"
}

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
case $program in */*) ;; *) program=$(command -v -- "$program" || echo "$program") ;; esac
[ -x "$program" ] && [ -f "$program" ] || refuse "$program: not an executable program"
case $program in */*) absolute_dir where_program "${program%/*}" ;; *) absolute_dir where_program . ;; esac
program=$where_program/${program##*/}
case $settings in */*) absolute_dir where_settings "${settings%/*}" ;; *) absolute_dir where_settings . ;; esac
settings=$where_settings/${settings##*/}

# The values of --grid KEY=V1,V2 as the array named $2.
split_values() {
  IFS=, read -r -d '' -a "$2" < <(printf '%s\0' "$1") || true
}

# The runs are counted before any configuration is made: a grid of
# millions is refused at once. Beyond a billion configurations the count
# is not worked out (it would not fit the shell's numbers).
configurations=1 beyond=""
for i in "${!grid_keys[@]}"; do
  split_values "${grid_values[$i]}" values
  if [ "$configurations" -gt $(( 1000000000 / ${#values[@]} )) ]; then beyond="more than "; configurations=1000000000; break; fi
  configurations=$((configurations * ${#values[@]}))
done
seed_count=$((last - first + 1))
count=$((seed_count * configurations))
[ -z "$beyond" ] && [ "$count" -le "$MAX_RUNS" ] ||
  refuse "--seeds $seeds${grid_keys[*]:+ over $beyond$configurations configurations} makes $beyond$count runs; a sweep makes at most $MAX_RUNS"
if [ -n "$task" ]; then
  [[ $task =~ ^[1-9][0-9]{0,8}$ ]] && [ "$task" -le "$count" ] || refuse "--task needs a whole number from 1 to $count, got '$task'"
fi

# The configurations: every combination of the grid's values, as
# "KEY=V,KEY2=W" (empty without a grid).
configs=("")
for i in "${!grid_keys[@]}"; do
  next=()
  split_values "${grid_values[$i]}" values
  for c in "${configs[@]}"; do
    for v in "${values[@]}"; do next+=("${c:+$c,}${grid_keys[$i]}=$v"); done
  done
  configs=("${next[@]}")
done

# Sets the variable named $1 to the folder name of configuration $2: its
# values, with no "/" in it.
folder_of() { if [ -z "$2" ]; then printf -v "$1" .; else printf -v "$1" '%s' "${2//\//_}"; fi; }
# Where a configuration's folder is, as the user named it.
where() { [ "$1" = . ] && printf '%s' "$out" || printf '%s' "$out/$1"; }
# The --set options of a configuration: the sweep's own, then its values.
sets_of() {
  local c=$1 part parts=()
  for part in "${overrides[@]}"; do printf '%s\0%s\0' --set "$part"; done
  [ -z "$c" ] && return
  IFS=, read -r -d '' -a parts < <(printf '%s\0' "$c") || true
  for part in "${parts[@]}"; do printf '%s\0%s\0' --set "$part"; done
}

run_options=(--headless --quiet --jobs "$jobs")
[ -z "$assess" ] || run_options+=(--assess "$assess")
run_options+=("${extra[@]}")

# Programs that write a run record (--record) are asked for one per run.
records=0
program_help=$("$program" --help 2>/dev/null || true)
[[ $program_help != *--record* ]] || records=1

# ---------------------------------------------------------------- checks
# Everything is checked in a temporary folder before DIR is touched: a
# refused sweep leaves no file behind. Until the runs start, a signal just
# ends the sweep.

staging=$(mktemp -d "${TMPDIR:-/tmp}/sweep.XXXXXX")
trap 'rm -rf -- "$staging"' EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# The configurations this call runs, with their seeds.
if [ -n "$task" ]; then
  mine=("${configs[$(( (task - 1) / seed_count ))]}")
  my_first=$(( first + (task - 1) % seed_count )) my_last=$(( first + (task - 1) % seed_count ))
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
    refuse "${program##*/} $settings $* --check failed (exit $status): $(first_line "$err")"
  fi
  [ -s "$into" ] || refuse "${program##*/} $settings $* --check printed no settings"
}

# $1 as a JSON string.
json_string() {
  local s=$1 c i out=""
  s=${s//\\/\\\\} s=${s//\"/\\\"} s=${s//$'\n'/\\n} s=${s//$'\t'/\\t} s=${s//$'\r'/\\r}
  if [[ $s =~ [[:cntrl:]] ]]; then
    for ((i = 0; i < ${#s}; ++i)); do
      c=${s:i:1}
      if [[ $c =~ [[:cntrl:]] && $c != $'\x7f' ]]; then printf -v c '\\u%04x' "'$c"; fi
      out+=$c
    done
    s=$out
  fi
  printf '"%s"' "$s"
}

# KEY=VALUE words as a JSON list of [key, value] pairs.
json_pairs() {
  local word sep=""
  printf '['
  for word in "$@"; do
    printf '%s[%s, %s]' "$sep" "$(json_string "${word%%=*}")" "$(json_string "${word#*=}")"
    sep=", "
  done
  printf ']'
}

json_list() {
  local word sep=""
  printf '['
  for word in "$@"; do printf '%s%s' "$sep" "$(json_string "$word")"; sep=", "; done
  printf ']'
}

program_sha256=$(sha256sum < "$program" | cut -d' ' -f1)
program_version=$("$program" --version 2>&1 | head -n 1 || true)
settings_sha256=$(sha256sum < "$settings" | cut -d' ' -f1)

# The build a sweep folder's runs came from (its sweep.json), or nothing.
build_of() {
  [ -f "$1" ] && sed -n 's/^  "program_sha256": "\([0-9a-f]*\)",$/\1/p' "$1" || true
}

out=${out:-sweep-${program##*/}-$(date +%Y%m%d-%H%M%S)}
[ "$out" = / ] || out=${out%/}
for c in "${mine[@]}"; do
  folder_of folder "$c"
  mapfile -d '' sets < <(sets_of "$c")
  mkdir -p -- "$staging/$folder"
  check "$staging/$folder/identity.json" "$staging/$folder/identity.err" "${sets[@]}" --set seed=0
  checked_sha256=$(sha256sum < "$staging/$folder/identity.json" | cut -d' ' -f1)
  {
    echo "program $program"
    echo "settings $checked_sha256"
    echo "run_options ${run_options[*]}"
    echo "configuration $c"
  } > "$staging/$folder/sweep.txt"
  { echo "settings_file $settings"; echo "overrides ${overrides[*]}"; } > "$staging/$folder/about.txt"
  parts=()
  [ -z "$c" ] || IFS=, read -r -d '' -a parts < <(printf '%s\0' "$c") || true
  {
    echo "{"
    echo "  \"format\": 1,"
    echo "  \"program\": $(json_string "$program"),"
    echo "  \"program_sha256\": \"$program_sha256\","
    echo "  \"program_version\": $(json_string "$program_version"),"
    echo "  \"records\": $([ "$records" = 1 ] && echo true || echo false),"
    echo "  \"settings_file\": $(json_string "$settings"),"
    echo "  \"settings_file_sha256\": \"$settings_sha256\","
    echo "  \"checked_settings_sha256\": \"$checked_sha256\","
    echo "  \"overrides\": $(json_pairs "${overrides[@]}"),"
    echo "  \"configuration\": $(json_pairs "${parts[@]}"),"
    echo "  \"grid_keys\": $(json_list "${grid_keys[@]}"),"
    echo "  \"run_options\": $(json_list "${run_options[@]}")"
    echo "}"
  } > "$staging/$folder/sweep.json"
  # A folder of another program, other settings or other options is
  # refused, and so is one whose runs another build of the program made.
  if [ -f "$out/$folder/sweep.txt" ]; then
    same_sweep "$out/$folder/sweep.txt" "$staging/$folder/sweep.txt" "$(where "$folder")"
    build=$(build_of "$out/$folder/sweep.json")
    [ -z "$build" ] || [ "$build" = "$program_sha256" ] ||
      refuse "$(where "$folder") holds runs of another build of ${program##*/} (sha256 ${build:0:12}, now ${program_sha256:0:12}; see its sweep.json); choose another --out"
  elif [ -d "$out/$folder" ] && [ -n "$(ls -A -- "$out/$folder")" ]; then
    refuse "$(where "$folder") is not empty and holds no sweep of these settings; choose another --out"
  fi
done
if [ ${#grid_keys[@]} -gt 0 ]; then
  [ ! -f "$out/sweep.txt" ] || refuse "$out holds a sweep without a grid; choose another --out"
  printf '%s\n' "${grid_keys[@]}" > "$staging/grid.txt"
  if [ -f "$out/grid.txt" ]; then
    cmp -s "$out/grid.txt" "$staging/grid.txt" || refuse "$out holds a grid over other keys; choose another --out"
  elif [ -d "$out" ] && [ -n "$(ls -A -- "$out")" ]; then
    refuse "$out is not empty and holds no grid; choose another --out"
  fi
fi

# Every run's settings: the checked settings with "seed" set to the run's
# seed (the checked text has it once, on a line of its own). The runs are
# listed NUL-separated, so that no name is split.
tasks=$staging/tasks
: > "$tasks"
for c in "${mine[@]}"; do
  folder_of folder "$c"
  template=$staging/$folder/identity.json
  [ "$(grep -c '^  "seed": 0,\{0,1\}$' "$template")" = 1 ] ||
    refuse "${program##*/} --check does not print \"seed\" as the sweep expects"
  SWEEP_SEED_DIR=$staging/$folder awk -v first="$my_first" -v last="$my_last" '
    { line[NR] = $0 }
    END {
      for (s = first; s <= last; ++s) {
        file = ENVIRON["SWEEP_SEED_DIR"] "/seed-" s ".json"
        for (i = 1; i <= NR; ++i) {
          l = line[i]
          if (l ~ /^  "seed": 0,?$/) sub(/0/, s, l)
          print l > file
        }
        close(file)
      }
    }' "$template"
  for ((seed = my_first; seed <= my_last; ++seed)); do
    if [ "$folder" = . ]; then printf '%s\0' "seed-$seed.json"; else printf '%s\0' "$folder/seed-$seed.json"; fi
  done >> "$tasks"
done

# ---------------------------------------------------------------- runs

mkdir -p -- "$out" 2>/dev/null && [ -w "$out" ] || refuse "--out $out: cannot write there"
absolute_dir out "$out"
if [ ${#grid_keys[@]} -gt 0 ]; then
  grid=$(mktemp "$out/.grid.XXXXXX")
  cp -- "$staging/grid.txt" "$grid"
  mv -f -- "$grid" "$out/grid.txt"
fi
for c in "${mine[@]}"; do
  folder_of folder "$c"
  mkdir -p -- "$out/$folder"
  # Array tasks of a cluster may start together: the first one to link the
  # description wins, the others must match it.
  ln -- "$staging/$folder/sweep.txt" "$out/$folder/sweep.txt" 2>/dev/null ||
    same_sweep "$out/$folder/sweep.txt" "$staging/$folder/sweep.txt" "$(where "$folder")"
  cp -- "$staging/$folder/about.txt" "$out/$folder/about.txt"
  if [ ! -f "$out/$folder/sweep.json" ]; then
    ln -- "$staging/$folder/sweep.json" "$out/$folder/sweep.json" 2>/dev/null || true
  fi
  ranges=$(mktemp "$out/$folder/.seeds.XXXXXX")
  { cat -- "$out/$folder/seeds.txt" 2>/dev/null || true; echo "$first-$last"; } | sort -u > "$ranges"
  mv -f -- "$ranges" "$out/$folder/seeds.txt"
  # A run again starts without the result of its last run.
  for ((seed = my_first; seed <= my_last; ++seed)); do
    printf '%s\0' "$out/$folder/seed-$seed.time" "$out/$folder/seed-$seed.record.json"
  done | xargs -0 -r rm -f --
  find "$staging/$folder" -maxdepth 1 -name 'seed-*.json' -exec mv -f -t "$out/$folder" -- {} +
done

# One run, in bash: the run's settings file is $1. Its exit status, start
# and end go to .time, last: a run without one did not finish. The wrapper
# outlives a signal (the trap) so that it can write .time once the program,
# which gets the signal, has ended; the program itself starts with every
# signal at its default. On this machine (SWEEP_RUNNING set) the program's
# process id is kept in a file there, so that the sweep can pass a signal
# on; a run that finds the sweep stopping does not start. A run on another
# machine starts in a folder of its own with its settings sent along; one
# on this machine (":" in a login file too) runs in DIR itself.
record_option=""
[ "$records" = 0 ] || record_option='--record "$b.record.json"'
body="trap : INT TERM HUP; f=\$1; b=\${1%.json}; [ -f \"\$f\" ] || cd \"\$SWEEP_DIR\" || exit; \
r=\${SWEEP_RUNNING:-}; t0=\$(date +%s.%N); \
( if [ -n \"\$r\" ]; then echo \$BASHPID > \"\$r/\$\$\"; [ ! -e \"\$r/stop\" ] || exit 255; fi; \
exec $(printf '%q' "$program") \"\$f\" $(printf '%q ' "${run_options[@]}")--log \"\$b.log\" --stats \"\$b.csv\" \
--save-best \"\$b.best.json\" --plot \"\$b.png\" $record_option ) > \"\$b.out\" 2> \"\$b.err\"; s=\$?; \
if [ -n \"\$r\" ]; then rm -f \"\$r/\$\$\"; if [ \$s = 255 ] && [ -e \"\$r/stop\" ]; then rm -f \"\$b.out\" \"\$b.err\"; exit 0; fi; fi; \
echo \$s \$t0 \$(date +%s.%N) > \"\$b.time\""
# Runs here read the body from the environment, so that GNU parallel's
# messages name them briefly; runs on other machines get it whole.
export SWEEP_BODY=$body
job='bash -c "$SWEEP_BODY" sweep-run {}'

cd -- "$out"
running=$staging/running
mkdir -- "$running"
export SWEEP_DIR=$out SWEEP_RUNNING=$running

# From here a signal stops the sweep: no run starts any more, each run in
# progress here gets the signal, and once they have ended the summary says
# what was done. A second signal is passed on too (the programs then end at
# once).
stop_signal="" parallel_pid=""
stop() {
  [ -n "$stop_signal" ] || stop_signal=$1
  : > "$running/stop"
  [ -z "$parallel_pid" ] || kill -HUP "$parallel_pid" 2>/dev/null || true
  local file pid
  for file in "$running"/*; do
    [ "${file##*/}" != stop ] && [ -f "$file" ] || continue
    read -r pid < "$file" 2>/dev/null && kill -s "$1" "$pid" 2>/dev/null || true
  done
}
trap 'stop HUP' HUP
trap 'stop INT' INT
trap 'stop TERM' TERM

# Waits for process $1 to end, through the signals trapped meanwhile (each
# one ends a wait early).
wait_for() {
  while :; do
    wait "$1" || true
    kill -0 "$1" 2>/dev/null || break
  done
}

signal_number() { case $1 in HUP) echo 1 ;; INT) echo 2 ;; TERM) echo 15 ;; esac; }

# Once stopped: what became of this call's runs, then the summary; exits
# with 128 plus the signal's number.
report_stop() {
  local n=$(( $(signal_number "$stop_signal") + 128 )) file status ended=0 stopped=0 unstarted=0
  while IFS= read -r -d '' file; do
    if [ -f "${file%.json}.time" ]; then
      read -r status _ < "${file%.json}.time" || status=""
      if [ "$status" -gt 128 ] 2>/dev/null; then stopped=$((stopped + 1)); else ended=$((ended + 1)); fi
    else
      unstarted=$((unstarted + 1))
    fi
  done < "$tasks"
  echo "sweep: stopped by SIG$stop_signal: $ended of $count runs had ended, $stopped in progress got the signal and ended stopped, $unstarted did not start" >&2
  summarize "$out" || true
  exit "$n"
}

if [ -n "$task" ]; then
  IFS= read -r -d '' file < "$tasks"
  ( trap - INT QUIT; exec bash -c "$SWEEP_BODY" sweep-run "$file" ) &
  wait_for $!
  [ -z "$stop_signal" ] || [ -f "${file%.json}.time" ] || exit $(( $(signal_number "$stop_signal") + 128 ))
  [ -f "${file%.json}.time" ] || exit 1
  read -r status _ < "${file%.json}.time"
  exit "$status"
fi

parallel_options=(--will-cite --halt never --joblog "$staging/joblog" -0)
if [ -n "$sshloginfile" ]; then
  case $sshloginfile in /*) ;; *) sshloginfile=$OLDPWD/$sshloginfile ;; esac
  # Each run on another machine in a temporary folder of its own (so that
  # even this machine reached over ssh keeps DIR apart); the settings go out
  # and every output comes back.
  job="bash -c $(printf '%q' "$body") sweep-run {}"
  parallel_options+=(--sshloginfile "$sshloginfile" --workdir ... --transferfile {}
                     --return {.}.log --return {.}.csv --return {.}.best.json --return {.}.png
                     --return {.}.out --return {.}.err --return {.}.time --cleanup)
  [ "$records" = 0 ] || parallel_options+=(--return {.}.record.json)
else
  cores=$(nproc)
  parallel_options+=(--jobs $(( cores / jobs > 0 ? cores / jobs : 1 )))
fi

message="sweep: ${program##*/} seeds $first to $last${grid_keys[*]:+, $configurations configurations} ($count runs) in $out"
printf '%s\n' "${message//$'\n'/\\n}"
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
    trap - HUP INT TERM
    shown=0
    # The pause holds none of the sweep's output open once it is stopped.
    while sleep 2 < /dev/null > /dev/null 2>&1; do
      n=$(finished_runs)
      if [ "$n" -ne "$shown" ] && [ "$n" -lt "$count" ]; then progress "$n"; shown=$n; fi
    done
  ) &
  monitor=$!
  trap 'kill "$monitor" 2>/dev/null || true; rm -rf -- "$staging"' EXIT
fi
# GNU parallel runs in a session of its own: a Ctrl-C in the terminal
# reaches the sweep alone, which passes it on to the runs itself (GNU
# parallel would send them SIGTERM, again and again, then SIGKILL).
if [ -z "$stop_signal" ]; then
  ( trap - INT QUIT; exec setsid parallel "${parallel_options[@]}" "$job" :::: "$tasks" ) &
  parallel_pid=$!
  [ -z "$stop_signal" ] || kill -HUP "$parallel_pid" 2>/dev/null || true
  wait_for "$parallel_pid"
fi
if [ -n "$monitor" ]; then
  kill "$monitor" 2>/dev/null || true
  wait "$monitor" 2>/dev/null || true
  [ -n "$stop_signal" ] || progress "$(finished_runs)"
fi
[ -z "$stop_signal" ] || report_stop
status=0
summarize "$out" || status=$?
if [ "$compare" = 1 ] && [ "$status" != 2 ]; then
  "$python" "$here/compare" "$out" || status=$(( $? > status ? $? : status ))
fi
exit "$status"
