#!/usr/bin/env bash
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# .ci/run, run from a copy in a scratch tree with a stub apt-get on PATH and
# stub tests/packages.sh, tests/run_all.sh and the runner's self-test: every
# step that fails stops it with a failing status before the next (a missing
# set -e, or a package list whose failure is lost inside apt-get's
# arguments, goes on to run the suites), it installs exactly the list, runs
# the runner's self-test before the suites, and ends with run_all's status,
# which a summary with a failed suite, or none, overrules. Then from a copy
# of the real runner and its self-test: a runner whose suites' status comes
# from a `| tee` (so every suite passes) must fail .ci/run before any suite
# runs, and the unbroken runner must not.
# Usage: ci_run_selftest.sh   (needs bash and coreutils)
# Needs: bash
set -u
# shellcheck source=tests/machinery/common.sh
. "$(dirname "$0")/common.sh"

tree=$work/tree
mkdir -p "$tree/.ci" "$tree/tests" "$work/bin"
cp "$tests_dir/../.ci/run" "$tree/.ci/run"
export STUB_CALLS=$work/calls
# stub NAME STATUS [PATH]: a command that records its name and arguments, and
# fails with the real one's STATUS (apt-get's 100, awk's 2 for a table it
# cannot read, run_all.sh's 1) when STUB_FAIL is its name, or its name and
# first argument; packages.sh prints two names.
stub() {
  cat >"${3:-$work/bin/$1}" <<STUB
#!/usr/bin/env bash
echo "$1 \$*" >>"\$STUB_CALLS"
[[ \${STUB_FAIL:-} == "$1" || \${STUB_FAIL:-} == "$1 \${1:-}" ]] && exit $2
[[ $1 != packages.sh ]] || echo "pkg-one pkg-two"
STUB
  chmod +x "${3:-$work/bin/$1}"
}
stub apt-get 100
stub packages.sh 2 "$tree/tests/packages.sh"
stub run_all.sh 1 "$tree/tests/run_all.sh"
# The runner prints its summary, STUB_SUMMARY's lines when set.
echo 'printf "%s\n" "${STUB_SUMMARY:-PASS  one: 1 s}" "${STUB_TOTAL-suites: 1 passed, 0 failed, 0 skipped}"' >>"$tree/tests/run_all.sh"
mkdir -p "$tree/tests/machinery"
stub run_all_selftest.sh 1 "$tree/tests/machinery/run_all_selftest.sh"

# run WHAT STATUS FAILING CALLS...: .ci/run with STUB_FAIL=FAILING ("-" for
# none) must exit 0 or nonzero and have made exactly the CALLS, in order;
# STUB_SUMMARY and STUB_TOTAL pass through.
run() {
  local what=$1 want_status=$2 failing=$3 status calls
  shift 3
  : >"$STUB_CALLS"
  [[ $failing == - ]] && failing=
  env PATH="$work/bin:$PATH" STUB_FAIL="$failing" bash "$tree/.ci/run" >"$work/out" 2>&1 </dev/null
  status=$?
  calls=$(cat "$STUB_CALLS")
  if { [[ $want_status == 0 && $status == 0 ]] || [[ $want_status == nonzero && $status != 0 ]]; } &&
    [[ $calls == "$(printf '%s\n' "$@")" ]]; then
    ok "$what"
  else
    fail "$what: status $status, want $want_status; calls:"
    sed 's/^/    /' <<<"$calls"
    sed 's/^/    out: /' "$work/out"
  fi
}

update="apt-get update" install="apt-get install -y --no-install-recommends pkg-one pkg-two"
self="run_all_selftest.sh "
run "every step passes: the list installed, the runner's self-test, then the suites" 0 - \
  "$update" "packages.sh all" "$install" "$self" "run_all.sh "
run "a failed apt-get update stops the run" nonzero "apt-get update" "$update"
run "a failed apt-get install stops the run" nonzero "apt-get install" "$update" "packages.sh all" "$install"
run "a failed package list stops the run before apt-get install" nonzero packages.sh "$update" "packages.sh all"
run "a failed runner self-test stops the run before the suites" nonzero run_all_selftest.sh \
  "$update" "packages.sh all" "$install" "$self"
run "a failed suite run fails CI" nonzero run_all.sh "$update" "packages.sh all" "$install" "$self" "run_all.sh "
# The runner exits 0, but its summary says otherwise.
all=("$update" "packages.sh all" "$install" "$self" "run_all.sh ")
STUB_SUMMARY="FAIL  one: 1 s" run "a summary with a FAIL line, status 0: CI fails" nonzero - "${all[@]}"
STUB_TOTAL="suites: 0 passed, 1 failed, 0 skipped" run "a summary counting a failed suite, status 0: CI fails" nonzero - "${all[@]}"
STUB_TOTAL='' run "no summary line, status 0: CI fails" nonzero - "${all[@]}"
grep -q '^.ci/run: tests/run_all.sh exits 0, but its summary does not say that no suite failed$' "$work/out"
result "the summary's disagreement is named"

# The real runner and its self-test, with a stub cmake that passes or fails
# the one suite run (minimal: only the build row's packages, which the
# dpkg-query stand-in has installed) and says it ran.
real=$work/real
mkdir -p "$real/.ci" "$real/tests/machinery" "$work/cmake-bin"
cp "$tests_dir/../.ci/run" "$real/.ci/"
cp "$tests_dir/../CMakePresets.json" "$real/"
cp "$tests_dir"/{run_all.sh,packages.sh,lib.sh,suites.tsv} "$real/tests/"
cp -r "$tests_dir"/machinery/{run_all_selftest.sh,common.sh,stand-ins} "$real/tests/machinery/"
printf '#!/usr/bin/env bash\necho "cmake $*" >>"$STUB_CALLS"\n[[ -z ${STUB_CMAKE_FAIL:-} ]]\n' >"$work/cmake-bin/cmake"
chmod +x "$work/cmake-bin/cmake"
cp "$tests_dir/machinery/stand-ins/dpkg-query" "$work/cmake-bin/"
STAND_IN_DPKG=$("$tests_dir/packages.sh" build | sed 's/$/=installed/' | tr '\n' ' ')
export STAND_IN_DPKG
real_ci() {
  : >"$STUB_CALLS"
  env PATH="$work/bin:$work/cmake-bin:$PATH" ZELUTILS_SUITES=minimal bash "$real/.ci/run" >"$work/out" 2>&1 </dev/null
}
suite_ran() { grep -qx 'cmake --workflow --preset minimal --fresh' "$STUB_CALLS"; }
if real_ci && suite_ran; then
  ok "the real runner and its self-test: .ci/run passes, the suite run"
else
  fail "the real runner and its self-test: .ci/run exits $? or ran no suite; output:" && sed 's/^/    /' "$work/out"
fi
# The slip: the suite's status taken from a tee that writes its log.
cp "$real/tests/run_all.sh" "$work/run_all.sh"
sed -i 's|^  run_suite "$suite" >"$log" 2>&1$|  run_suite "$suite" 2>\&1 \| tee "$log" >/dev/null|' "$real/tests/run_all.sh"
if cmp -s "$work/run_all.sh" "$real/tests/run_all.sh"; then
  fail "run_all.sh no longer runs a suite as 'run_suite \"\$suite\" >\"\$log\" 2>&1': change the plant"
fi
: >"$STUB_CALLS"
env PATH="$work/cmake-bin:$PATH" STUB_CMAKE_FAIL=1 "$real/tests/run_all.sh" minimal >"$work/out" 2>&1
grep -Eqx 'PASS  minimal: [0-9]+ s' "$work/out"
result "the planted runner alone passes a failing suite (so only a check outside it can tell)"
if real_ci; then
  fail "a runner whose suites' status comes from a tee: .ci/run passes; output:" && sed 's/^/    /' "$work/out"
elif suite_ran; then
  fail "a runner whose suites' status comes from a tee: .ci/run fails, but only after running the suites"
elif ! grep -q "^.ci/run: tests/run_all.sh fails its own self-test" "$work/out"; then
  fail "a runner whose suites' status comes from a tee: .ci/run fails without naming the self-test; output:" &&
    sed 's/^/    /' "$work/out"
else
  ok "a runner whose suites' status comes from a tee: .ci/run fails on its self-test, before any suite"
fi
finish
