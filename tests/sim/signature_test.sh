#!/bin/sh
# The behaviour signature of the shipped data against the pinned value.
# A change that alters how games play changes the digest: such a commit
# updates tests/sim/behaviour_signature.txt and says why in its message.
# Usage: signature_test.sh SIM DATA PINNED
set -eu
sim="$1" data="$2" pinned="$3"
out="$("$sim" signature --data "$data" --jobs 2)"
echo "$out"
got="$(echo "$out" | sed -n 's/^signature //p')"
want="$(cat "$pinned")"
if [ "$got" != "$want" ]; then
  echo "behaviour signature $got, pinned $want ($pinned): games play differently" >&2
  exit 1
fi
