#!/usr/bin/env bash
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# tests/run_all.sh against a fixture table of suites, run from a copy of the
# tree's scripts with stub runners, so no real suite runs: a stub cmake that
# passes, fails or says it cannot run (77) by the suite's name, and a stub
# dpkg-query for which a package named absent-* is not installed. Each case
# gives the summary lines and status it must end with, and which runners ran.
# Usage: run_all_selftest.sh
set -u
# shellcheck source=tests/machinery/common.sh
. "$(dirname "$0")/common.sh"

tree=$work/tree
mkdir -p "$tree/tests" "$work/bin"
cp "$tests_dir/run_all.sh" "$tests_dir/packages.sh" "$tree/tests/"
printf '%s\t%s\n' build 'pkg-build' bench 'pkg-bench' good 'pkg-a' bad 'pkg-a' cannot '' \
  needy 'absent-lib pkg-a' partial 'pkg-a absent-opt?' '?absent-opt' 'the stubbed check' \
  >"$tree/tests/suites.tsv"
cat >"$work/bin/cmake" <<'STUB'
#!/usr/bin/env bash
# cmake --workflow --preset SUITE --fresh, as run_all.sh runs a suite.
while [[ $# -gt 0 && $1 != --preset ]]; do shift; done
echo "$2" >>"$STUB_CALLS"
case $2 in
  good | partial) echo "100% tests passed, 0 tests failed out of 7" ;;
  bad) echo "bad-suite-output" && echo "50% tests passed, 1 tests failed out of 2" && exit 8 ;;
  cannot) echo "the stub cannot run here" && exit 77 ;;
  *) echo "stub cmake: unexpected suite $2" && exit 99 ;;
esac
STUB
cat >"$work/bin/dpkg-query" <<'STUB'
#!/usr/bin/env bash
# dpkg-query -W -f=FORMAT PACKAGE
[[ ${!#} == absent-* ]] && exit 1
printf installed
STUB
chmod +x "$work/bin/cmake" "$work/bin/dpkg-query"
export STUB_CALLS=$work/calls

# run WHAT STATUS ENV RUNNERS ARGS -- LINE...: run_all.sh ARGS with the
# environment ENV (NAME=VALUE words, + for a space in a VALUE, "-" for none;
# CI and ZELUTILS_SUITES are otherwise unset)
# must exit 0 or nonzero (STATUS), have run the runners RUNNERS (in order,
# space-separated) and print each LINE, an extended regular expression
# matched against whole lines.
run() {
  local what=$1 want_status=$2 env=$3 want_calls=$4 args=() line status bad=
  shift 4
  while [[ $1 != -- ]]; do args+=("$1") && shift; done
  shift
  : >"$STUB_CALLS"
  local vars=()
  [[ $env == - ]] || read -r -a vars <<<"$env"
  env -u CI -u ZELUTILS_SUITES PATH="$work/bin:$PATH" "${vars[@]//+/ }" "$tree/tests/run_all.sh" "${args[@]}" >"$work/out" 2>&1
  status=$?
  { [[ $want_status == 0 && $status == 0 ]] || [[ $want_status == nonzero && $status != 0 ]]; } ||
    bad+=" status $status, want $want_status;"
  [[ $(tr '\n' ' ' <"$STUB_CALLS") == "$want_calls" ]] || bad+=" ran [$(tr '\n' ' ' <"$STUB_CALLS")], want [$want_calls];"
  for line in "$@"; do
    grep -Eqx -- "$line" "$work/out" || bad+=" no line '$line';"
  done
  if [[ -z $bad ]]; then
    ok "$what"
  else
    fail "$what:$bad output:"
    sed 's/^/    /' "$work/out"
  fi
}

s='[0-9]+ s'
run "a passing suite: PASS with its test count, status 0" 0 - "good " good -- \
  "PASS  good: 7 tests, $s" "suites: 1 passed, 0 failed, 0 skipped"
run "CI=true alone fails nothing" 0 CI=true "good " good -- "suites: 1 passed, 0 failed, 0 skipped"
run "a failing suite: FAIL, its log's tail, a failing status" nonzero - "good bad " good bad -- \
  "FAIL  bad: 2 tests, $s" bad-suite-output "suites: 1 passed, 1 failed, 0 skipped"
run "a failed suite does not stop the ones after it" nonzero - "bad good " bad good -- \
  "PASS  good: 7 tests, $s" "suites: 1 passed, 1 failed, 0 skipped"
run "exit 77: SKIP with the runner's last line" 0 - "cannot " cannot -- \
  "SKIP  cannot: the stub cannot run here" "suites: 0 passed, 0 failed, 1 skipped"
run "exit 77 under CI=true fails the run" nonzero CI=true "cannot " cannot -- \
  "SKIP  cannot: the stub cannot run here" \
  "CI must run every suite in full; 1 skipped, 0 ran without an optional package" \
  "suites: 0 passed, 1 failed, 1 skipped"
run "a missing package: SKIP naming it, the runner not run" 0 - "" needy -- \
  "SKIP  needy: needs Debian packages absent-lib" "suites: 0 passed, 0 failed, 1 skipped"
run "a missing package under CI=true fails the run" nonzero CI=true "" needy -- \
  "SKIP  needy: needs Debian packages absent-lib" "suites: 0 passed, 1 failed, 1 skipped"
run "a missing optional package: the suite runs, the summary says what it lost" 0 - "partial " partial -- \
  "PASS  partial: 7 tests, $s" "      partial ran without absent-opt: the stubbed check" \
  "suites: 1 passed, 0 failed, 0 skipped"
run "a missing optional package under CI=true fails the run" nonzero CI=true "partial " partial -- \
  "      partial ran without absent-opt: the stubbed check" \
  "CI must run every suite in full; 0 skipped, 1 ran without an optional package" \
  "suites: 1 passed, 1 failed, 0 skipped"
run "a name that is no suite: FAIL, nothing run" nonzero - "good " nosuch good -- \
  "FAIL  nosuch: not a suite \(tests/run_all.sh --list\)" "suites: 1 passed, 1 failed, 0 skipped"
run "build and bench are rows, not suites" nonzero - "" build bench -- \
  "FAIL  build: not a suite .*" "FAIL  bench: not a suite .*"
run "no SUITE: every suite of the table, in its order" nonzero - "good bad cannot partial " -- \
  "suites: 2 passed, 1 failed, 2 skipped"
run "no SUITE: ZELUTILS_SUITES chooses" 0 "ZELUTILS_SUITES=cannot+good" "cannot good " -- \
  "suites: 1 passed, 0 failed, 1 skipped"
run "--list: the table's suites, nothing run" 0 - "" --list -- good bad cannot needy partial
same "--list prints only the suites" "$(env PATH="$work/bin:$PATH" "$tree/tests/run_all.sh" --list)" \
  "$(printf '%s\n' good bad cannot needy partial)"
run "each suite's output goes to its log" 0 - "good " good -- "PASS  good: .*"
grep -q "100% tests passed" "$tree/build/logs/good.log"
result "build/logs/good.log holds the runner's output"
finish
