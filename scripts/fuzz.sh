#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds the libFuzzer targets (fuzz preset), runs each one once over its kept
# inputs (seed corpus and crash regressions), then fuzzes each for SECONDS
# seconds, two at a time. New inputs and crash files go to build/fuzz/findings,
# never into the source tree. Exits non-zero when any target crashes.
#
#   scripts/fuzz.sh [SECONDS]        (default 20)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-20}"
targets=(line_assembly parse_number reply_readers sample_line restore_file point_file compare_files settings_file
  caption_file parameter_docs)
build=build/fuzz
findings="$build/findings"
jobs="$(nproc 2>/dev/null || echo 2)"
[ "$jobs" -gt 2 ] && jobs=2

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target "${targets[@]/#/fuzz_}"

max_len() {
  case "$1" in
    line_assembly) echo 4096 ;;
    restore_file | point_file | compare_files | parameter_docs) echo 8192 ;;
    caption_file | settings_file) echo 2048 ;;
    *) echo 512 ;;
  esac
}

failed=()

# Kept inputs first: each file runs once; a crash kept here must stay fixed.
for t in "${targets[@]}"; do
  inputs=()
  for dir in "fuzz/corpus/$t" "fuzz/corpus-regressions/$t"; do
    [ -d "$dir" ] || continue
    while IFS= read -r -d '' f; do inputs+=("$f"); done < <(find "$dir" -type f -print0 | sort -z)
  done
  [ ${#inputs[@]} -gt 0 ] || continue
  mkdir -p "$findings/$t"
  if "$build/fuzz/fuzz_$t" -runs=1 "${inputs[@]}" >"$findings/$t/regression.log" 2>&1; then
    echo "fuzz_$t: ${#inputs[@]} kept inputs pass"
  else
    echo "fuzz_$t: a kept input fails:" >&2
    tail -n 30 "$findings/$t/regression.log" >&2
    failed+=("$t (kept input)")
  fi
done

# Timed runs. The seed and regression folders are read; libFuzzer writes only
# into the first folder, which lives under build/.
run_one() {
  local t="$1" out="$findings/$1"
  mkdir -p "$out/corpus" "$out/crashes"
  local dirs=("$out/corpus" "fuzz/corpus/$t")
  [ -d "fuzz/corpus-regressions/$t" ] && dirs+=("fuzz/corpus-regressions/$t")
  timeout --kill-after=10 $((seconds + 60)) "$build/fuzz/fuzz_$t" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len="$(max_len "$t")" \
    -print_final_stats=1 -artifact_prefix="$out/crashes/" "${dirs[@]}" >"$out/fuzz.log" 2>&1
}

declare -A pids=()
for t in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  run_one "$t" &
  pids[$t]=$!
done
for t in "${targets[@]}"; do
  if wait "${pids[$t]}"; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$findings/$t/fuzz.log" | grep -o '[0-9]*$' || true)
    echo "fuzz_$t: no crash in ${seconds}s (${runs:-?} runs)"
  else
    echo "fuzz_$t: CRASH, input kept under $findings/$t/crashes/:" >&2
    ls "$findings/$t/crashes/" >&2 || true
    grep -m1 -A25 -E 'ERROR|check failed|runtime error|deadly signal' "$findings/$t/fuzz.log" >&2 || tail -n 30 "$findings/$t/fuzz.log" >&2
    failed+=("$t")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing failed: ${failed[*]}" >&2
  echo "keep each crash file under fuzz/corpus-regressions/<target>/ once it is understood" >&2
  exit 1
fi
echo "fuzzing: all targets clean"
