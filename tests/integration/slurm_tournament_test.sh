#!/usr/bin/env bash
# A tournament on a real, single-node Slurm: munged, slurmctld and slurmd run
# as root in a temporary folder with their own key, socket, ports and state.
# scripts/tournament submits a study as an array of 4 shard tasks and a merge
# job that depends on them; the merged CSV must be byte for byte the one a
# single sim process writes for the same seed, and so must --local. A failed
# shard must leave the merge cancelled and no results, and a line that names
# it and how to resume; --resume then plays that shard alone and the merged
# CSV is again the one process's. A study sim cannot read must be refused
# before anything is submitted.
# Every daemon started here is stopped on the way out, however the test ends.
#
# Usage: slurm_tournament_test.sh SIM   (the sim program to play with)
# Needs root and Debian's slurm-wlm and munge (scripts/install-deps test).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
sim="$(realpath "${1:?usage: slurm_tournament_test.sh SIM}")"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
step() { echo "== $*"; }

[ "$(id -u)" -eq 0 ] || fail "slurmd and munged run as root here; run the test as root"
for c in munged slurmctld slurmd sbatch squeue scontrol scancel sinfo; do
  command -v "$c" >/dev/null || fail "$c not found: install slurm-wlm and munge (scripts/install-deps test)"
done
[ -x "$sim" ] || fail "$sim is not a program"
# A test run from inside a Slurm job must talk to its own cluster only.
while read -r v; do unset "$v"; done < <(compgen -e | grep -E '^(SLURM|SBATCH|SALLOC|SRUN)_' || true)

tmp="$(mktemp -d /tmp/tolvane-slurm.XXXXXX)"
# munged refuses a socket in a folder that others cannot enter.
chmod 755 "$tmp"
munged_pid=""
ctld_pid=""
slurmd_pid=""

# Stops a daemon this test started, and only if the pid is still one of ours
# (its command line names the temporary folder).
stop_pid() {
  local pid="$1"
  [ -n "$pid" ] && grep -qF "$tmp" "/proc/$pid/cmdline" 2>/dev/null || return 0
  kill -TERM "$pid" 2>/dev/null || return 0
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  echo "pid $pid did not stop on TERM; killing it" >&2
  kill -KILL "$pid" 2>/dev/null || true
}
cleanup() {
  local status=$?
  set +e
  if [ -n "$ctld_pid" ]; then
    # Jobs first, so that no job step outlives its slurmd.
    timeout 5 scancel --quiet --user="$(id -un)" 2>/dev/null
    # Every client call is bounded: a controller that died would keep them
    # retrying.
    local end=$((SECONDS + 10))
    while [ "$SECONDS" -lt "$end" ] && [ -n "$(timeout 2 squeue -h -o %i 2>/dev/null)" ]; do sleep 0.2; done
    timeout 10 scontrol shutdown >/dev/null 2>&1
  fi
  stop_pid "$slurmd_pid"
  stop_pid "$ctld_pid"
  stop_pid "$munged_pid"
  if [ "$status" -ne 0 ] && [ -d "$tmp/log" ]; then
    echo "-- the daemons' last log lines" >&2
    tail -n 15 "$tmp"/log/*.log >&2
  fi
  rm -rf "$tmp"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Every wait below ends by this time, so that the test ends, and cleans up,
# well before CTest would kill it (TIMEOUT in the CMake file).
deadline=$((SECONDS + 200))
# $1 seconds, or fewer if the deadline comes first.
within() {
  local left=$((deadline - SECONDS))
  [ "$left" -gt 1 ] || left=1
  echo $(($1 < left ? $1 : left))
}

# Waits up to $1 seconds for the command that follows to succeed.
wait_for() {
  local seconds="$1"
  shift
  local end=$((SECONDS + $(within "$seconds")))
  until "$@"; do
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.2
  done
}
# A port on which nothing listens, outside the usual ephemeral range.
free_port() {
  local port
  while :; do
    port=$((20000 + RANDOM % 12000))
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null || break
  done
  echo "$port"
}
pid_of() { cat "$1" 2>/dev/null; }

step "munged with its own key and socket"
mkdir -p "$tmp/munge" "$tmp/log" "$tmp/state" "$tmp/spool"
chmod 755 "$tmp/munge"
if command -v mungekey >/dev/null; then
  mungekey --create --keyfile="$tmp/munge/munge.key"
else
  dd if=/dev/urandom of="$tmp/munge/munge.key" bs=1024 count=1 status=none
fi
chmod 400 "$tmp/munge/munge.key"
socket="$tmp/munge/munge.socket"
munged --key-file="$tmp/munge/munge.key" --socket="$socket" --pid-file="$tmp/munge/munged.pid" \
  --log-file="$tmp/log/munged.log" --seed-file="$tmp/munge/munged.seed"
wait_for 10 test -s "$tmp/munge/munged.pid" || fail "munged wrote no pid file"
munged_pid="$(pid_of "$tmp/munge/munged.pid")"
munge -S "$socket" -n | unmunge -S "$socket" >/dev/null || fail "munged does not sign and check credentials"

step "slurmctld and slurmd on their own ports"
node="$(hostname -s)"
cpus="$(nproc)"
[ "$cpus" -le 4 ] || cpus=4
ctld_port="$(free_port)"
slurmd_port="$(free_port)"
while [ "$slurmd_port" = "$ctld_port" ]; do slurmd_port="$(free_port)"; done
export SLURM_CONF="$tmp/slurm.conf"
cat >"$SLURM_CONF" <<EOF
ClusterName=tolvanetest
SlurmctldHost=$node(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$socket
CredType=cred/munge
StateSaveLocation=$tmp/state
SlurmdSpoolDir=$tmp/spool
SlurmctldPidFile=$tmp/slurmctld.pid
SlurmdPidFile=$tmp/slurmd.pid
SlurmctldLogFile=$tmp/log/slurmctld.log
SlurmdLogFile=$tmp/log/slurmd.log
# No cgroups: processes are tracked through /proc, tasks are not bound.
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MpiDefault=none
SwitchType=switch/none
ReturnToService=2
# A pass of the scheduler every second, so that a task or the merge starts
# soon after its turn comes, not a minute later.
SchedulerParameters=sched_interval=1,bf_interval=1
# Finished jobs stay listed long enough for the checks below.
MinJobAge=600
NodeName=$node NodeAddr=127.0.0.1 CPUs=$cpus RealMemory=256 State=UNKNOWN
PartitionName=test Nodes=$node Default=YES MaxTime=INFINITE State=UP
EOF
slurmctld -f "$SLURM_CONF"
wait_for 10 test -s "$tmp/slurmctld.pid" || fail "slurmctld wrote no pid file"
ctld_pid="$(pid_of "$tmp/slurmctld.pid")"
slurmd -f "$SLURM_CONF"
wait_for 10 test -s "$tmp/slurmd.pid" || fail "slurmd wrote no pid file"
slurmd_pid="$(pid_of "$tmp/slurmd.pid")"
node_idle() { [ "$(sinfo -h -n "$node" -o %t 2>/dev/null)" = idle ]; }
wait_for 30 node_idle || fail "node $node is not idle: $(sinfo -h -n "$node" -o '%t %E' 2>&1)"

# Five characters, the shipped rules named in the study, 4 shards.
characters="Bartholomew,Ilse,Perpetua,Tobin,Wendeline"
games=60
seed=4242
cat >"$tmp/study.txt" <<EOF
# The study of the cluster test.
characters = $characters
data = $root/data
config = $root/data/config.cfg   # the rules, named here rather than found
games = $games
seed = $seed
shards = 4
time = 10                        # minutes, for each job
memory = 100M                    # the test's node has 256 MB
EOF

step "one sim process, for reference"
"$sim" --data "$root/data" --config "$root/data/config.cfg" --characters "$characters" \
  --seed "$seed" --games "$games" --out "$tmp/reference.csv" >"$tmp/reference.txt"
[ "$(wc -l <"$tmp/reference.csv")" -eq $((games + 1)) ] || fail "the reference has not $games rows"

# The merged rows byte for byte, and the per-character table below the first
# line (which says where the games came from).
same_results() { # run-folder what
  cmp "$tmp/reference.csv" "$1/games.csv" || fail "$2: games.csv differs from one process's CSV"
  diff <(tail -n +2 "$tmp/reference.txt") <(tail -n +2 "$1/summary.txt") ||
    fail "$2: the summary differs from one process's"
}

step "the tournament on Slurm: an array of 4 shards, then the merge"
timeout "$(within 120)" "$root/scripts/tournament" --wait --sim "$sim" --out "$tmp/run" "$tmp/study.txt" ||
  fail "the tournament on Slurm did not end well"
same_results "$tmp/run" "Slurm"
array_id="$(sed -n 's/^shards=//p' "$tmp/run/jobs")"
merge_id="$(sed -n 's/^merge=//p' "$tmp/run/jobs")"
job_field() { # job field: one value per job or array task
  scontrol -o show job "$1" | grep -o "[[:space:]]$2=[^[:space:]]*" | cut -d= -f2
}
[ "$(job_field "$array_id" ArrayTaskId | sort -n | tr '\n' ' ')" = "0 1 2 3 " ] ||
  fail "the array's tasks are not 0 to 3: $(job_field "$array_id" ArrayTaskId | tr '\n' ' ')"
[ "$(job_field "$array_id" JobState | sort -u)" = COMPLETED ] || fail "not every shard task completed"
[ "$(job_field "$merge_id" JobState)" = COMPLETED ] || fail "the merge job did not complete"
last_end="$(job_field "$array_id" EndTime | sort | tail -n 1)"
merge_start="$(job_field "$merge_id" StartTime)"
[[ ! "$merge_start" < "$last_end" ]] || fail "the merge started at $merge_start, before a shard ended at $last_end"
for i in 0 1 2 3; do
  grep -q "^shard $i/4, job ${array_id}_$i on " "$tmp/run/logs/try-1/shard-$i.out" ||
    fail "shard $i did not run as task $i of array $array_id"
done
[ "$(job_field "$array_id" JobName | sort -u)" = tolvane-study-shards ] ||
  fail "the shards are not named after the study: $(job_field "$array_id" JobName | sort -u)"
[ "$(job_field "$merge_id" JobName)" = tolvane-study-merge ] || fail "the merge is not named after the study"
[ "$(job_field "$merge_id" TimeLimit)" = 00:10:00 ] || fail "the study's time is not the merge's limit"
job_field "$array_id" MinMemoryNode | grep -qx 100M || fail "the study's memory is not the shards' request"

step "the same tournament with --local"
timeout "$(within 60)" "$root/scripts/tournament" --local --sim "$sim" --out "$tmp/local" "$tmp/study.txt" ||
  fail "the local tournament did not end well"
same_results "$tmp/local" "--local"

step "a shard that fails: the merge is cancelled"
# A sim that fails once as shard 2 of 4 and plays like the real one otherwise.
touch "$tmp/fail-once"
cat >"$tmp/failing-sim" <<EOF
#!/usr/bin/env bash
case " \$* " in *" --shard 2/4 "*)
  if rm "$tmp/fail-once" 2>/dev/null; then echo "failing as shard 2/4" >&2; exit 1; fi ;;
esac
exec "$sim" "\$@"
EOF
chmod +x "$tmp/failing-sim"
if timeout "$(within 120)" "$root/scripts/tournament" --wait --sim "$tmp/failing-sim" --out "$tmp/broken" \
  "$tmp/study.txt" 2>"$tmp/broken.err"; then
  fail "a tournament with a failed shard reported results"
fi
grep -q "1 of 4 shards failed: 2 " "$tmp/broken.err" || fail "the failure does not name shard 2: $(cat "$tmp/broken.err")"
grep -qF "resume with: $root/scripts/tournament --resume $tmp/broken" "$tmp/broken.err" ||
  fail "the failure does not say how to resume: $(cat "$tmp/broken.err")"
[ ! -e "$tmp/broken/games.csv" ] || fail "a tournament with a failed shard wrote games.csv"
broken_array="$(sed -n 's/^shards=//p' "$tmp/broken/jobs")"
broken_merge="$(sed -n 's/^merge=//p' "$tmp/broken/jobs")"
[ "$(job_field "${broken_array}_2" JobState)" = FAILED ] || fail "shard 2 did not fail"
[ "$(job_field "$broken_array" JobState | sort | uniq -c | tr -s ' ' | tr '\n' ';')" = " 3 COMPLETED; 1 FAILED;" ] ||
  fail "the other shards did not complete: $(job_field "$broken_array" JobState | tr '\n' ' ')"
[ "$(job_field "$broken_merge" JobState)" = CANCELLED ] || fail "the merge after a failed shard was not cancelled"

step "--resume plays the failed shard alone, and the merge gives one process's bytes"
timeout "$(within 120)" "$root/scripts/tournament" --wait --resume "$tmp/broken" ||
  fail "the resumed tournament did not end well"
same_results "$tmp/broken" "resumed"
resumed_array="$(sed -n 's/^shards=//p' "$tmp/broken/jobs")"
[ "$(job_field "$resumed_array" ArrayTaskId | tr '\n' ' ')" = "2 " ] ||
  fail "the resume played more than shard 2: $(job_field "$resumed_array" ArrayTaskId | tr '\n' ' ')"
grep -q "failing as shard 2/4" "$tmp/broken/logs/try-1/shard-2.out" || fail "the first try's log of shard 2 is gone"
grep -q "^shard 2/4 done" "$tmp/broken/logs/try-2/shard-2.out" || fail "the second try's log of shard 2 is missing"
if "$root/scripts/tournament" --resume "$tmp/broken" 2>/dev/null; then fail "a complete run was resumed"; fi

step "a study sim cannot read is refused before anything is submitted"
sed 's/^characters = .*/characters = Bartholomew,Nobody/' "$tmp/study.txt" >"$tmp/unknown.txt"
jobs_before="$(scontrol -o show jobs | grep -c JobId=)"
if "$root/scripts/tournament" --sim "$sim" --out "$tmp/unknown" "$tmp/unknown.txt" 2>"$tmp/unknown.err"; then
  fail "a study naming an unknown character was submitted"
fi
grep -q 'no character named "Nobody"' "$tmp/unknown.err" || fail "the refusal does not name the unknown character"
[ "$(scontrol -o show jobs | grep -c JobId=)" = "$jobs_before" ] || fail "jobs were submitted for a study sim cannot read"

echo "PASS: Slurm and --local tournaments match one process; a failed shard cancels the merge and is resumed to the same bytes; a bad study is refused"
