#!/usr/bin/env bash
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# Runs the test suites of tests/suites.tsv (read through tests/packages.sh),
# in its order, and skips each one whose packages are not installed, naming them.
# Usage: tests/run_all.sh [--list | --help] [SUITE...] (--help says more)
usage() {
  cat <<'USAGE'
Usage: tests/run_all.sh [--list | --help] [SUITE...]
Runs each SUITE (with none: those in ZELUTILS_SUITES, space-separated, if set,
else every suite of tests/suites.tsv), each from a fresh build under build/,
its output in build/logs/SUITE.log; prints a PASS, FAIL or SKIP line a suite
and exits 0 only when none failed.
  --list   print the suites, in the order they run, and exit
  --help   print this and exit
A suite whose Debian packages are missing is skipped, naming them; one whose
runner exits 77 is skipped with its last line. A suite that runs CTest must
have run its suite_manifest test; the tests it skipped are named. With
CI=true a skip, or a suite that ran without an optional package or skipped
a test, fails the run.
Needs bash, cmake and what each suite's row of tests/suites.tsv names
(tests/packages.sh SUITE prints it); dpkg-query, where there is one, to tell.
USAGE
}
set -u
cd "$(dirname "$0")/.." || exit
# No process substitution here or in the suites' scripts: a bare root or
# chroot may have no /dev/fd.
read -r -d '' -a all_suites <<<"$(tests/packages.sh --suites)"
case ${1:-} in
  --list) printf '%s\n' "${all_suites[@]}" && exit 0 ;;
  --help) usage && exit 0 ;;
  -*) echo "run_all.sh: unknown option '$1'; see tests/run_all.sh --help" >&2 && exit 2 ;;
esac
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
  # The tests CTest skipped, for a suite that is a workflow preset; a script
  # suite judges its own builds (the package build pins what it runs).
  skips=0
  if grep -q '^Executing workflow step .*: test preset' "$log"; then
    skips=$(grep -Ec '^[[:space:]]+[0-9]+ - .* \(Skipped\)$' "$log")
  fi
  line="$suite: ${count:+$count tests, }${count:+$skips skipped, }$((SECONDS - start)) s"
  # A suite whose CTest step did not run the manifest could have lost any
  # test unnoticed.
  if [[ $status == 0 ]] && grep -q '^Executing workflow step .*: test preset' "$log" &&
    ! grep -Eq 'Test +#[0-9]+: suite_manifest \.* +Passed' "$log"; then
    echo "run_all.sh: $suite ran CTest without passing its suite_manifest test" >>"$log"
    status=1
  fi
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
  # A test that skipped through CTest (SKIP_RETURN_CODE) did not run either.
  if [[ $skips -gt 0 ]]; then
    summary+=("      $suite skipped $(sed -En 's/^[[:space:]]+[0-9]+ - (.*) \(Skipped\)$/\1/p' "$log" | tr '\n' ' ' | sed 's/ $//')")
    partial=$((partial + 1))
  fi
done

echo
printf '%s\n' "${summary[@]}"
if [[ ${CI:-} == true && $((skipped + partial)) -gt 0 ]]; then
  echo "CI must run every suite in full; $skipped skipped, $partial ran without an optional package or skipped tests"
  failed=$((failed + skipped + partial))
fi
echo "suites: $passed passed, $failed failed, $skipped skipped"
[[ $failed == 0 ]]
