#!/usr/bin/env bash
# Runs every test suite this machine can run and names each one it could not.
# Usage: tests/run_all.sh [SUITE...]   (default: all suites)
# With CI=true a skipped suite fails the run: CI installs everything first.
set -u
cd "$(dirname "$0")/.."
root=$PWD
log_dir=$root/build/logs
mkdir -p "$log_dir"

all_suites=(native clang minimal)
suites=("$@")
[[ ${#suites[@]} -gt 0 ]] || suites=("${all_suites[@]}")

have() { command -v "$1" >/dev/null 2>&1; }

# Prints why the suite cannot run here, or nothing when it can.
missing() {
  case $1 in
    native | minimal) have g++ || echo "g++ not found" ;;
    clang) have clang++ || echo "clang++ not found" ;;
    *) echo "unknown suite" ;;
  esac
}

# Runs the suite; its output goes to the suite's log.
run_suite() {
  case $1 in
    native) cmake --workflow --preset ci --fresh ;;
    clang) cmake --workflow --preset clang --fresh ;;
    minimal) cmake --workflow --preset minimal --fresh ;;
  esac
}

# "N tests" from the last ctest summary in a log, if there is one.
test_count() {
  grep -Eo 'tests passed, [0-9]+ tests failed out of [0-9]+' "$1" | tail -n 1 | grep -Eo '[0-9]+$'
}

passed=0 failed=0 skipped=0
summary=()
for suite in "${suites[@]}"; do
  why=$(missing "$suite")
  if [[ -n $why ]]; then
    summary+=("SKIP  $suite: $why")
    skipped=$((skipped + 1))
    continue
  fi
  log=$log_dir/$suite.log
  echo "== $suite (log: ${log#"$root"/})"
  start=$SECONDS
  if run_suite "$suite" >"$log" 2>&1; then
    result=PASS
    passed=$((passed + 1))
  else
    result=FAIL
    failed=$((failed + 1))
    tail -n 40 "$log"
  fi
  count=$(test_count "$log")
  summary+=("$result  $suite: ${count:+$count tests, }$((SECONDS - start)) s")
done

echo
printf '%s\n' "${summary[@]}"
if [[ ${CI:-} == true && $skipped -gt 0 ]]; then
  echo "CI must run every suite; $skipped were skipped"
  failed=$((failed + skipped))
fi
echo "suites: $passed passed, $failed failed, $skipped skipped"
[[ $failed == 0 ]]
