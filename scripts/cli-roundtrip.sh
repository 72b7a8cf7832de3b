#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The command line end to end on two virtual motors: set 20 parameters on the
# first, back it up, diff, restore the backup into the second and diff again;
# the last diff must say "no differences".
#
#   scripts/cli-roundtrip.sh [BUILD_DIR]        (default build/test)
set -euo pipefail
cd "$(dirname "$0")/.."

build="${1:-build/test}"
cli="$build/cli/servotrim-cli"
sim="$build/sim/tq8sim"
work="$(mktemp -d)"
pids=()

cleanup() {
  for p in "${pids[@]}"; do
    kill "$p" 2>/dev/null || true
    wait "$p" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

start_motor() {
  "$sim" --type direct --link "$work/$1" >"$work/$1.out" &
  pids+=($!)
  for _ in $(seq 100); do
    [ -e "$work/$1" ] && return 0
    sleep 0.05
  done
  echo "tq8sim for $1 did not start" >&2
  exit 1
}

start_motor first
start_motor second

values=()
for k in 3 4 5 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 23 24; do
  values+=("K$k=$((k * 7 % 50 + 1))")
done

echo "== set ${#values[@]} parameters on the first motor"
"$cli" --quiet --port "$work/first" set "${values[@]}"
echo "== backup and diff"
"$cli" --quiet --port "$work/first" backup "$work/backup.txt"
"$cli" --quiet --port "$work/first" diff "$work/backup.txt"
echo "== restore into the second motor and diff"
"$cli" --quiet --port "$work/second" restore "$work/backup.txt"
result="$("$cli" --quiet --port "$work/second" diff "$work/backup.txt")"
echo "$result"
[ "$result" = "no differences" ]
