#!/usr/bin/env bash
# Joins the n shard files of a tournament into games.csv (rows in game order,
# the same bytes as one process playing every game) and writes the summary
# per character to summary.txt. scripts/tournament submits it with
# --dependency=afterok on the shard array, so it runs only when every shard
# ended well; for --local it runs the same file with plain bash.
#
# From the environment (scripts/tournament exports them):
#   TOLVANE_SIM     the sim program
#   TOLVANE_RUN     the run folder with shards/shard-0.csv ... shard-(n-1).csv
#   TOLVANE_SHARDS  n
#   TOLVANE_GAMES   the games of the study, to check that none is missing
#SBATCH --job-name=tolvane-merge
#SBATCH --ntasks=1
#SBATCH --cpus-per-task=1
set -euo pipefail

: "${TOLVANE_SIM:?TOLVANE_SIM must name the sim program}"
: "${TOLVANE_RUN:?TOLVANE_RUN must name the run folder}"
: "${TOLVANE_SHARDS:?TOLVANE_SHARDS must give the number of shards}"
: "${TOLVANE_GAMES:?TOLVANE_GAMES must give the number of games}"

# Every shard named, not a glob: a missing one stops the merge.
files=()
for ((i = 0; i < TOLVANE_SHARDS; i++)); do files+=("$TOLVANE_RUN/shards/shard-$i.csv"); done

csv="$TOLVANE_RUN/games.csv"
summary="$TOLVANE_RUN/summary.txt"
status=0
"$TOLVANE_SIM" merge "${files[@]}" --out "$csv.part" >"$summary.part" || status=$?
# 3: merged, but some games stalled; they are rows of the study all the same.
if [ "$status" -ne 0 ] && [ "$status" -ne 3 ]; then
  echo "merge: sim failed with status $status" >&2
  exit "$status"
fi
# The first line of the merge's output is "N games from K files".
read -r merged _ <"$summary.part"
if [ "$merged" != "$TOLVANE_GAMES" ]; then
  echo "merge: $merged games in the shards, the study has $TOLVANE_GAMES" >&2
  exit 1
fi
mv -f "$csv.part" "$csv"
mv -f "$summary.part" "$summary"
echo "merged $merged games from $TOLVANE_SHARDS shards into $csv"
