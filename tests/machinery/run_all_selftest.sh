#!/usr/bin/env bash
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# tests/run_all.sh run from a copy of the tree's scripts, with stand-ins that
# answer as the real tools do, so no real suite runs: a cmake whose
# --workflow prints the real step lines and exits 8 when a test fails (as
# ctest does), a stand-in for each script run_all.sh runs (exit 1 after "N
# failed", 77 with its reason when it cannot run), and a dpkg-query that
# knows only the packages in STAND_IN_DPKG. First on a fixture table; then
# every suite of the real table, all its packages installed: passing, failing
# and skipping as its runner does, and, for each that runs CTest, a failing
# test whose output must be in the suite's log: the real ctest runs the
# suite's real test preset on a build folder holding that test, so a preset
# that no longer prints a failing test's output (outputOnFailure) leaves CI's
# log with only "***Failed". Each case gives the summary lines and status it
# must end with, and which runners ran.
# Usage: run_all_selftest.sh   (needs bash, coreutils and ctest)
# Needs: ctest
set -u
# shellcheck source=tests/machinery/common.sh
. "$(dirname "$0")/common.sh"

tree=$work/tree
mkdir -p "$tree/tests" "$work/bin"
cp "$tests_dir/run_all.sh" "$tests_dir/packages.sh" "$tests_dir/lib.sh" "$tree/tests/"
cp "$tests_dir/machinery/stand-ins/dpkg-query" "$work/bin/"
printf '%s\t%s\n' build 'pkg-build' bench 'pkg-bench' good 'pkg-a' bad 'pkg-a' debian '' \
  needy 'absent-lib pkg-a' partial 'pkg-a absent-opt?' '?absent-opt' 'the stubbed check' \
  >"$tree/tests/suites.tsv"
export STAND_IN_DPKG="pkg-build=installed pkg-bench=installed pkg-a=installed absent-lib=config-files"
# The suite's outcome, for every stand-in: pass, fail, skip, no-manifest
# (its CTest step ran without the suite_manifest test), test-skipped (one
# test exited with its SKIP_RETURN_CODE) or ctest-fail (the real ctest, with
# the suite's test preset from STAND_IN_PRESETS, on a folder of two tests,
# one failing).
export STAND_IN_RESULT=
cat >"$work/bin/cmake" <<'STUB'
#!/usr/bin/env bash
# cmake --workflow --preset SUITE --fresh, as run_all.sh runs a suite; with
# the fixture's suite names (good, partial, bad) or STAND_IN_RESULT.
while [[ $# -gt 0 && $1 != --preset ]]; do shift; done
suite=$2
echo "$suite" >>"$STUB_CALLS"
result=${STAND_IN_RESULT:-}
[[ -n $result ]] || case $suite in good | partial) result=pass ;; bad) result=fail ;; esac
echo "Executing workflow step 1 of 3: configure preset \"$suite\""
echo "Executing workflow step 2 of 3: build preset \"$suite\""
# Only a workflow with a test step runs CTest.
if ! grep -Eq "\"name\": \"$suite\", \"steps\".*\"type\": \"test\"" "$STAND_IN_PRESETS"; then
  [[ $result != fail ]] || { echo "CMake Error: the stand-in's configure failed" && exit 1; }
  exit 0
fi
echo "Executing workflow step 3 of 3: test preset \"$suite\""
[[ $result == no-manifest ]] || echo "7/7 Test #7: suite_manifest .......   Passed    0.90 sec"
case $result in
  ctest-fail)
    tree=$(dirname "$STAND_IN_PRESETS")
    mkdir -p "$tree/build/$suite"
    printf '%s\n' 'add_test(suite_manifest "true")' \
      'add_test(planted "sh" "-c" "echo the planted test says why it failed; exit 1")' \
      'set_tests_properties(suite_manifest planted PROPERTIES LABELS "machinery")' >"$tree/build/$suite/CTestTestfile.cmake"
    cd "$tree" && exec ctest --preset "$suite"
    ;;
  pass | no-manifest) echo "100% tests passed, 0 tests failed out of 7" ;;
  test-skipped)
    echo "100% tests passed, 0 tests failed out of 7"
    printf '\nThe following tests did not run:\n\t  5 - man_check (Skipped)\n\t  6 - other (Skipped)\n'
    ;;
  fail) echo "bad-suite-output" && echo "50% tests passed, 1 tests failed out of 2" && exit 8 ;;
  *) echo "cmake stand-in: unexpected suite $suite" && exit 1 ;;
esac
STUB
# The scripts run_all.sh runs, each a stand-in that ends as lib.sh's finish does.
read -r -a scripts <<<"$(grep -Eo '(tests|cmake)/[A-Za-z0-9_/.-]+\.sh' "$tests_dir/run_all.sh" | grep -Ev '^tests/(run_all|packages)\.sh$' | sort -u | tr '\n' ' ')"
[[ ${#scripts[@]} -ge 3 ]] || fail "run_all.sh names ${#scripts[@]} scripts, fewer than the three script suites"
for script in "${scripts[@]}"; do
  mkdir -p "$tree/$(dirname "$script")"
  cat >"$tree/$script" <<STUB
#!/usr/bin/env bash
echo "$script" >>"\$STUB_CALLS"
[[ $script != cmake/* ]] || exit 0
case \${STAND_IN_RESULT:-skip} in
  pass) echo "ok   stand-in" && echo "0 failed" ;;
  # A package build inside the script: CTest skips what debian/rules pins off.
  pass-inner-skips) printf 'The following tests did not run:\n\t  5 - header_clang_cxx11 (Skipped)\n' &&
    echo "ok   stand-in" && echo "0 failed" ;;
  fail) echo "FAIL stand-in" && echo "1 failed" && exit 1 ;;
  *) echo "the stub cannot run here" && exit 77 ;;
esac
STUB
  chmod +x "$tree/$script"
done
chmod +x "$work/bin/cmake"
export STUB_CALLS=$work/calls STAND_IN_PRESETS=$work/fixture-presets.json
# The fixture's workflows, each with a test step, written as CMakePresets.json writes them.
for suite in good bad partial; do
  printf '{"name": "%s", "steps": [{"type": "configure", "name": "%s"}, {"type": "test", "name": "%s"}]},\n' \
    "$suite" "$suite" "$suite"
done >"$STAND_IN_PRESETS"

# run WHAT STATUS ENV RUNNERS ARGS -- LINE...: run_all.sh ARGS with the
# environment ENV (NAME=VALUE words, + for a space in a VALUE, "-" for none;
# CI and ZELUTILS_SUITES are otherwise unset)
# must exit 0 or nonzero (STATUS), have run the runners RUNNERS (in order,
# space-separated; "any" for any) and print each LINE, an extended regular expression
# matched against whole lines.
run() {
  local what=$1 want_status=$2 env=$3 want_calls=$4 args=() line status bad=
  shift 4
  while [[ $1 != -- ]]; do args+=("$1") && shift; done
  shift
  : >"$STUB_CALLS"
  local vars=()
  [[ $env == - ]] || read -r -a vars <<<"$env"
  env -u CI -u ZELUTILS_SUITES -u CTEST_OUTPUT_ON_FAILURE PATH="$work/bin:$PATH" "${vars[@]//+/ }" "$tree/tests/run_all.sh" "${args[@]}" >"$work/out" 2>&1
  status=$?
  { [[ $want_status == 0 && $status == 0 ]] || [[ $want_status == nonzero && $status != 0 ]]; } ||
    bad+=" status $status, want $want_status;"
  [[ $want_calls == any || $(tr '\n' ' ' <"$STUB_CALLS") == "$want_calls" ]] || bad+=" ran [$(tr '\n' ' ' <"$STUB_CALLS")], want [$want_calls];"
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
  "PASS  good: 7 tests, 0 skipped, $s" "suites: 1 passed, 0 failed, 0 skipped"
run "CI=true alone fails nothing" 0 CI=true "good " good -- "suites: 1 passed, 0 failed, 0 skipped"
run "a failing suite: FAIL, its log's tail, a failing status" nonzero - "good bad " good bad -- \
  "FAIL  bad: 2 tests, 0 skipped, $s" bad-suite-output "suites: 1 passed, 1 failed, 0 skipped"
run "a failed suite does not stop the ones after it" nonzero - "bad good " bad good -- \
  "PASS  good: 7 tests, 0 skipped, $s" "suites: 1 passed, 1 failed, 0 skipped"
run "exit 77: SKIP with the runner's last line" 0 - "tests/package/debian_test.sh " debian -- \
  "SKIP  debian: the stub cannot run here" "suites: 0 passed, 0 failed, 1 skipped"
run "exit 77 under CI=true fails the run" nonzero CI=true "tests/package/debian_test.sh " debian -- \
  "SKIP  debian: the stub cannot run here" \
  "CI must run every suite in full; 1 skipped, 0 ran without an optional package or skipped tests" \
  "suites: 0 passed, 1 failed, 1 skipped"
run "a missing package: SKIP naming it, the runner not run" 0 - "" needy -- \
  "SKIP  needy: needs Debian packages absent-lib" "suites: 0 passed, 0 failed, 1 skipped"
run "a missing package under CI=true fails the run" nonzero CI=true "" needy -- \
  "SKIP  needy: needs Debian packages absent-lib" "suites: 0 passed, 1 failed, 1 skipped"
run "a missing optional package: the suite runs, the summary says what it lost" 0 - "partial " partial -- \
  "PASS  partial: 7 tests, 0 skipped, $s" "      partial ran without absent-opt: the stubbed check" \
  "suites: 1 passed, 0 failed, 0 skipped"
run "a missing optional package under CI=true fails the run" nonzero CI=true "partial " partial -- \
  "      partial ran without absent-opt: the stubbed check" \
  "CI must run every suite in full; 0 skipped, 1 ran without an optional package or skipped tests" \
  "suites: 1 passed, 1 failed, 0 skipped"
run "a name that is no suite: FAIL, nothing run" nonzero - "good " nosuch good -- \
  "FAIL  nosuch: not a suite \(tests/run_all.sh --list\)" "suites: 1 passed, 1 failed, 0 skipped"
run "build and bench are rows, not suites" nonzero - "" build bench -- \
  "FAIL  build: not a suite .*" "FAIL  bench: not a suite .*"
run "no SUITE: every suite of the table, in its order" nonzero - "good bad tests/package/debian_test.sh partial " -- \
  "suites: 2 passed, 1 failed, 2 skipped"
run "no SUITE: ZELUTILS_SUITES chooses" 0 "ZELUTILS_SUITES=debian+good" "tests/package/debian_test.sh good " -- \
  "suites: 1 passed, 0 failed, 1 skipped"
run "--list: the table's suites, nothing run" 0 - "" --list -- good bad debian needy partial
same_text "--list prints only the suites" "$(env PATH="$work/bin:$PATH" "$tree/tests/run_all.sh" --list)" \
  "$(printf '%s\n' good bad debian needy partial)"
run "each suite's output goes to its log" 0 - "good " good -- "PASS  good: .*"
grep -q "100% tests passed" "$tree/build/logs/good.log"
result "build/logs/good.log holds the runner's output"
run "a CTest step that did not pass suite_manifest fails the suite" nonzero STAND_IN_RESULT=no-manifest "good " good -- \
  "FAIL  good: 7 tests, 0 skipped, $s" "run_all.sh: good ran CTest without passing its suite_manifest test"
run "tests CTest skipped: named, the suite passes" 0 STAND_IN_RESULT=test-skipped "good " good -- \
  "PASS  good: 7 tests, 2 skipped, $s" "      good skipped man_check other" "suites: 1 passed, 0 failed, 0 skipped"
run "tests CTest skipped under CI=true fail the run" nonzero "CI=true STAND_IN_RESULT=test-skipped" "good " good -- \
  "      good skipped man_check other" \
  "CI must run every suite in full; 0 skipped, 1 ran without an optional package or skipped tests"
run "a script suite's inner CTest skips are its own to judge, under CI=true too" 0 \
  "CI=true STAND_IN_RESULT=pass-inner-skips" "tests/package/debian_test.sh " debian -- \
  "PASS  debian: $s" "suites: 1 passed, 0 failed, 0 skipped"
run "--help: the usage, nothing run" 0 - "" --help -- "Usage: tests/run_all.sh .*" "  --list .*"
run "an unknown option: a usage error naming it and --help" nonzero - "" --lsit -- \
  "run_all.sh: unknown option '--lsit'; see tests/run_all.sh --help"

# The real table: every suite, every package of every row installed.
cp "$tests_dir/suites.tsv" "$tree/tests/suites.tsv"
mkdir -p "$work/presets"
cp "$tests_dir/../CMakePresets.json" "$work/presets/"
STAND_IN_PRESETS=$work/presets/CMakePresets.json
STAND_IN_DPKG=$("$tests_dir/packages.sh" all | sed 's/$/=installed/' | tr '\n' ' ')
[[ -n $STAND_IN_DPKG ]] || fail "packages.sh all lists no package"
for suite in $("$tests_dir/packages.sh" --suites); do
  run "$suite: all its packages installed, under CI=true: PASS" 0 "CI=true STAND_IN_RESULT=pass" any "$suite" -- \
    "PASS  $suite: .*" "suites: 1 passed, 0 failed, 0 skipped"
  run "$suite: its runner failing as the real one fails: FAIL, not SKIP" nonzero STAND_IN_RESULT=fail any "$suite" -- \
    "FAIL  $suite: .*" "suites: 0 passed, 1 failed, 0 skipped"
  grep -Eq "\"name\": \"$suite\", \"steps\".*\"type\": \"test\"" "$STAND_IN_PRESETS" || continue
  run "$suite: a failing test's output, as its test preset has ctest print it, in the suite's log" nonzero \
    STAND_IN_RESULT=ctest-fail any "$suite" -- "FAIL  $suite: 2 tests, 0 skipped, $s" "the planted test says why it failed"
  grep -qx "the planted test says why it failed" "$tree/build/logs/$suite.log"
  result "$suite: build/logs/$suite.log holds the failing test's output"
done
finish
