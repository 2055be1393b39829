#!/usr/bin/env bash
# One shard of a tournament: array task i of n plays games i, i+n, i+2n, ...
# of the study and writes them to shards/shard-i.csv in the run folder.
# scripts/tournament submits it as `sbatch --array=0-(n-1)`, and runs the
# same file with plain bash for --local, so both play the same command.
#
# From the environment (scripts/tournament exports them):
#   TOLVANE_SIM     the sim program, reachable from every node
#   TOLVANE_RUN     the run folder, on storage every node shares; it holds
#                   sim.args (the study's options, one argument a line)
#   TOLVANE_SHARDS  n; when unset, the size of the array. Set it when
#                   resubmitting only some tasks (--array=3,7), whose array
#                   is smaller than the study's.
#SBATCH --job-name=tolvane-shards
#SBATCH --ntasks=1
#SBATCH --cpus-per-task=1
set -euo pipefail

: "${TOLVANE_SIM:?TOLVANE_SIM must name the sim program}"
: "${TOLVANE_RUN:?TOLVANE_RUN must name the run folder}"
i="${SLURM_ARRAY_TASK_ID:?this script runs as a task of a job array}"
n="${TOLVANE_SHARDS:-${SLURM_ARRAY_TASK_COUNT:?no TOLVANE_SHARDS and no array size}}"

mapfile -t args <"$TOLVANE_RUN/sim.args"
out="$TOLVANE_RUN/shards/shard-$i.csv"
mkdir -p "$TOLVANE_RUN/shards"
echo "shard $i/$n, job ${SLURM_ARRAY_JOB_ID:-local}_$i on $(hostname -s), started $(date -u +%FT%TZ)"

# The rows go to a .part file first: a task killed half-way (time limit,
# preemption) leaves no shard file that the merge would take as whole.
status=0
"$TOLVANE_SIM" "${args[@]}" --shard "$i/$n" --jobs "${SLURM_CPUS_PER_TASK:-1}" --out "$out.part" \
  >"$TOLVANE_RUN/shards/shard-$i.txt" || status=$?
# 3: every game was played and written, but some stalled; a stalled game is
# a row of the study like any other, so the shard still counts as done.
if [ "$status" -ne 0 ] && [ "$status" -ne 3 ]; then
  echo "shard $i/$n: sim failed with status $status" >&2
  exit "$status"
fi
mv -f "$out.part" "$out"
echo "shard $i/$n done, $(($(wc -l <"$out") - 1)) games, ended $(date -u +%FT%TZ)"
