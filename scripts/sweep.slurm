#!/usr/bin/env bash
# Seed sweeps and grids on a Slurm cluster: one array task per run, each the
# same run scripts/sweep.sh makes (same files in DIR), then one summary.
#
#   sbatch --array=A-B scripts/sweep.slurm PROGRAM SETTINGS DIR [ASSESS]
#   sbatch --array=1-N scripts/sweep.slurm PROGRAM SETTINGS DIR [ASSESS] --seeds A-B --grid KEY=V1,V2,... [...]
#   sbatch --dependency=afterany:JOBID --wrap "scripts/sweep.sh --summarize DIR"
#
# In the first form the task number is the seed. In the second, tasks 1 to
# N are the runs of the grid (N = configurations times seeds), seeds first:
# task 1 is the first configuration's first seed. Further options are those
# of scripts/sweep.sh. Submit from the top of the checkout (Slurm runs a copy
# of this script; scripts/sweep.sh is found from the folder sbatch ran in).
# Each task uses the CPUs Slurm gives it (--cpus-per-task) as threads. The
# task exits with its run's status; the summary names every run that failed
# or has no result and then exits 1.
#
# Two minutes before the time limit Slurm sends SIGTERM to the task's own
# shell (--signal=B:TERM@120), which passes it on to its run: the run ends
# after its current generation with its outputs marked stopped; so does
# `scancel --batch --signal=TERM JOBID`. Where Slurm signals every process
# of a task (at the limit itself, or `scancel` without --batch) the run gets
# the signal twice and ends at once.
#SBATCH --job-name=sweep
#SBATCH --cpus-per-task=1
#SBATCH --output=sweep-%A_%a.txt
#SBATCH --signal=B:TERM@120
set -euo pipefail

[ $# -ge 3 ] || { sed -n '5,7p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }
program=$1 settings=$2 dir=$3
shift 3
assess=()
if [ $# -gt 0 ] && [[ $1 != --* ]]; then assess=(--assess "$1"); shift; fi
id=${SLURM_ARRAY_TASK_ID:-}
[[ $id =~ ^[0-9]+$ ]] || { echo "sweep.slurm: run this with sbatch --array=A-B" >&2; exit 2; }

sweep=$(dirname "$0")/sweep.sh
[ -f "$sweep" ] || sweep=${SLURM_SUBMIT_DIR:-.}/scripts/sweep.sh
[ -f "$sweep" ] || { echo "sweep.slurm: scripts/sweep.sh not found; submit from the top of the checkout" >&2; exit 2; }

jobs=(--jobs "${SLURM_CPUS_PER_TASK:-1}")
case " $* " in
  *" --seeds "*) exec bash "$sweep" "$program" "$settings" --out "$dir" "${assess[@]}" "${jobs[@]}" --task "$id" "$@" ;;
  *)
    # The array's range is the sweep's seeds; this task runs seed $id.
    low=${SLURM_ARRAY_TASK_MIN:-$id} high=${SLURM_ARRAY_TASK_MAX:-$id}
    exec bash "$sweep" "$program" "$settings" --out "$dir" "${assess[@]}" "${jobs[@]}" \
      --seeds "$low-$high" --task $((id - low + 1)) "$@" ;;
esac
