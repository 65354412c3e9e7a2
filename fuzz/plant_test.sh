#!/usr/bin/env bash
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# One run of a fuzz target on a budget: RUNS inputs from a fixed SEED, over
# its corpus and reproducers (copied to a scratch folder first, so that
# neither what earlier runs added nor this run's own additions change what
# the budget covers). "finds" wants the run to stop on a report (a failed
# check, a sanitizer's error) that matches FOUND, an extended regular
# expression: a planted target that passes, times out, runs out of memory
# or stops on another report has not found its plant. "passes" wants the
# whole budget run without a report. "stale" only fails, with MESSAGE: a
# plant the build could not make.
# Usage: plant_test.sh finds FOUND RUNS SEED TARGET CORPUS...
#        plant_test.sh passes RUNS SEED TARGET CORPUS...
#        plant_test.sh stale MESSAGE
# Needs: bash
set -u
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/../tests/lib.sh"
mode=${1:-}
case $mode in
  finds) (($# >= 6)) || die "usage: plant_test.sh finds FOUND RUNS SEED TARGET CORPUS..."
    found=$2
    shift 2 ;;
  passes) (($# >= 5)) || die "usage: plant_test.sh passes RUNS SEED TARGET CORPUS..."
    shift ;;
  stale) die "${2:-a plant that could not be made}" ;;
  *) die "usage: plant_test.sh finds|passes|stale ..." ;;
esac
runs=$1 seed=$2 target=$3
shift 3
work=
scratch_dir work
mkdir -p "$work/corpus" "$work/artifacts"
for corpus in "$@"; do
  [[ -d $corpus ]] && cp -R "$corpus/." "$work/corpus/"
done
name=$(basename "$target")
# One process, no forks, no time limit but each input's: the same inputs in
# the same order on every machine. -rss_limit_mb as the default, said here.
"$target" -runs="$runs" -seed="$seed" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$work/artifacts/" "$work/corpus" >"$work/log" 2>&1
status=$?
executed=$(sed -En 's/^stat::number_of_executed_units: *([0-9]+)$/\1/p' "$work/log" | tail -n 1)
report=$(grep -Em 1 'ERROR: (AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer|libFuzzer)|check failed|runtime error' "$work/log")
crashes=$(find "$work/artifacts" -name 'crash-*' -o -name 'leak-*' | wc -l)
if [[ $mode == passes ]]; then
  if [[ $status == 0 && -z $report && $executed -ge $runs ]]; then
    ok "$name: $executed runs from seed $seed, nothing found"
  else
    fail "$name: did not pass its budget of $runs runs (status $status): ${report:-no report}"
    tail -n 30 "$work/log" | sed 's/^/    /'
  fi
elif [[ $status != 0 && $crashes -gt 0 ]] && ! grep -Eq 'ERROR: libFuzzer: (timeout|out-of-memory)' "$work/log" &&
  grep -Eq -- "$found" "$work/log"; then
  ok "$name: found within $runs runs from seed $seed: $(grep -Em 1 -- "$found" "$work/log")"
else
  fail "$name: did not find its plant ($found) within $runs runs from seed $seed (status $status): ${report:-no report}"
  grep -E 'timeout|out-of-memory' "$work/log" | head -n 3 | sed 's/^/    /'
  tail -n 15 "$work/log" | sed 's/^/    /'
fi
finish
