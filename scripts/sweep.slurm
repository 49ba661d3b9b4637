#!/usr/bin/env bash
# Seed sweeps on a Slurm cluster: one array task per seed, each like one run
# of scripts/sweep.sh (same files in DIR), then one summary.
#
#   sbatch --array=A-B scripts/sweep.slurm PROGRAM SETTINGS DIR [ASSESS]
#   sbatch --dependency=afterany:JOBID --wrap "scripts/sweep.sh --summarize DIR"
#
# Each task uses the CPUs Slurm gives it (--cpus-per-task) as threads.
#SBATCH --job-name=sweep
#SBATCH --cpus-per-task=1
#SBATCH --output=sweep-%A_%a.txt
set -euo pipefail

[ $# -ge 3 ] || { sed -n '5,6p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }
program=$1 settings=$2 dir=$3 assess=${4:-}
seed=${SLURM_ARRAY_TASK_ID:?run this with sbatch --array=A-B}
jobs=${SLURM_CPUS_PER_TASK:-1}
case $program in */*) program=$(cd "$(dirname "$program")" && pwd)/$(basename "$program") ;; esac
settings=$(cd "$(dirname "$settings")" && pwd)/$(basename "$settings")
mkdir -p "$dir"
cd "$dir"

"$program" "$settings" --set "seed=$seed" --check > "seed-$seed.json"
options=(--headless --quiet --jobs "$jobs")
[ -z "$assess" ] || options+=(--assess "$assess")
t0=$(date +%s.%N)
status=0
"$program" "seed-$seed.json" "${options[@]}" --log "seed-$seed.log" --save-best "seed-$seed.best.json" \
  --plot "seed-$seed.png" > "seed-$seed.out" 2> "seed-$seed.err" || status=$?
echo "$status $t0 $(date +%s.%N)" > "seed-$seed.time"
exit "$status"
