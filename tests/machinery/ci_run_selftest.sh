#!/usr/bin/env bash
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# .ci/run, run from a copy in a scratch tree with a stub apt-get on PATH and
# stub tests/packages.sh and tests/run_all.sh: every step that fails stops it
# with a failing status before the next (a missing set -e, or a package list
# whose failure is lost inside apt-get's arguments, goes on to run the
# suites), and it installs exactly the list and ends with run_all's status.
# Usage: ci_run_selftest.sh
set -u
# shellcheck source=tests/machinery/common.sh
. "$(dirname "$0")/common.sh"

tree=$work/tree
mkdir -p "$tree/.ci" "$tree/tests" "$work/bin"
cp "$tests_dir/../.ci/run" "$tree/.ci/run"
export STUB_CALLS=$work/calls
# stub NAME [PATH]: a command that records its name and arguments, and fails
# when STUB_FAIL is its name, or its name and first argument; packages.sh
# prints two names.
stub() {
  cat >"${2:-$work/bin/$1}" <<STUB
#!/usr/bin/env bash
echo "$1 \$*" >>"\$STUB_CALLS"
[[ \${STUB_FAIL:-} == "$1" || \${STUB_FAIL:-} == "$1 \${1:-}" ]] && exit 3
[[ $1 != packages.sh ]] || echo "pkg-one pkg-two"
STUB
  chmod +x "${2:-$work/bin/$1}"
}
stub apt-get
stub packages.sh "$tree/tests/packages.sh"
stub run_all.sh "$tree/tests/run_all.sh"

# run WHAT STATUS FAILING CALLS...: .ci/run with STUB_FAIL=FAILING ("-" for
# none) must exit 0 or nonzero and have made exactly the CALLS, in order.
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
run "every step passes: the list installed, then the suites" 0 - "$update" "packages.sh all" "$install" "run_all.sh "
run "a failed apt-get update stops the run" nonzero "apt-get update" "$update"
run "a failed apt-get install stops the run" nonzero "apt-get install" "$update" "packages.sh all" "$install"
run "a failed package list stops the run before apt-get install" nonzero packages.sh "$update" "packages.sh all"
run "a failed suite run fails CI" nonzero run_all.sh "$update" "packages.sh all" "$install" "run_all.sh "
finish
