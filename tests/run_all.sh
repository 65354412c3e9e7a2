#!/usr/bin/env bash
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# Runs the test suites of tests/suites.tsv (read through tests/packages.sh), in its order, and skips each one
# whose packages are not installed, naming them.
# Usage: tests/run_all.sh [--list] [SUITE...]
#   With no SUITE: the suites in ZELUTILS_SUITES (space-separated) if set, else all.
#   A suite's runner may exit 77 to say it cannot run here; its last line says why.
#   With CI=true a skip, or a suite that ran without an optional package, fails the run.
set -u
cd "$(dirname "$0")/.."
# No process substitution here or in the suites' scripts: a bare root or
# chroot may have no /dev/fd.
read -r -d '' -a all_suites <<<"$(tests/packages.sh --suites)"
if [[ ${1:-} == --list ]]; then
  printf '%s\n' "${all_suites[@]}"
  exit 0
fi
suites=("$@")
[[ ${#suites[@]} -gt 0 ]] || read -r -a suites <<<"${ZELUTILS_SUITES:-${all_suites[*]}}"
log_dir=$PWD/build/logs
# The test presets fix no job count: CTest runs this many tests at once.
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}
mkdir -p "$log_dir"

# Whether a Debian package is installed; off Debian every package counts as
# present, and the suite's own configure says what is missing.
installed() {
  command -v dpkg-query >/dev/null || return 0
  [[ $(dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null) == installed ]]
}

run_suite() {
  case $1 in
    android-bp) tests/platform/android_bp_test.sh ;;
    fresh-machine) tests/package/fresh_machine_test.sh ;;
    debian) tests/package/debian_test.sh ;;
    arm32-libcxx) cmake/unpack-armhf-libcxx.sh build/armhf-libcxx && cmake --workflow --preset "$1" --fresh ;;
    *) cmake --workflow --preset "$1" --fresh ;;
  esac
}

passed=0 failed=0 skipped=0 partial=0 summary=()
for suite in "${suites[@]}"; do
  if [[ " ${all_suites[*]} " != *" $suite "* ]]; then
    summary+=("FAIL  $suite: not a suite (tests/run_all.sh --list)")
    failed=$((failed + 1))
    continue
  fi
  missing=() lost=()
  for package in $(tests/packages.sh --marked "$suite"); do
    name=${package%\?}
    installed "$name" && continue
    if [[ $package == *\? ]]; then
      lost+=("without $name: $(tests/packages.sh --lost "$name")")
    else
      missing+=("$name")
    fi
  done
  if [[ ${#missing[@]} -gt 0 ]]; then
    summary+=("SKIP  $suite: needs Debian packages ${missing[*]}")
    skipped=$((skipped + 1))
    continue
  fi
  log=$log_dir/$suite.log
  echo "== $suite (log: build/logs/$suite.log)"
  start=$SECONDS
  run_suite "$suite" >"$log" 2>&1
  status=$?
  count=$(grep -Eo 'tests failed out of [0-9]+' "$log" | tail -n 1 | grep -Eo '[0-9]+$')
  line="$suite: ${count:+$count tests, }$((SECONDS - start)) s"
  if [[ $status == 0 ]]; then
    summary+=("PASS  $line")
    passed=$((passed + 1))
  elif [[ $status == 77 ]]; then
    summary+=("SKIP  $suite: $(tail -n 1 "$log")")
    skipped=$((skipped + 1))
  else
    tail -n 40 "$log"
    summary+=("FAIL  $line")
    failed=$((failed + 1))
  fi
  for each in "${lost[@]}"; do
    summary+=("      $suite ran $each")
    partial=$((partial + 1))
  done
done

echo
printf '%s\n' "${summary[@]}"
if [[ ${CI:-} == true && $((skipped + partial)) -gt 0 ]]; then
  echo "CI must run every suite in full; $skipped skipped, $partial ran without an optional package"
  failed=$((failed + skipped + partial))
fi
echo "suites: $passed passed, $failed failed, $skipped skipped"
[[ $failed == 0 ]]
