# shellcheck shell=bash
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# Sourced by the self-tests of the test machinery: lib.sh's reporting (which
# lib_selftest.sh proves), its scratch folder in $work, and a checker's verdict on a
# fixture.
# Usage: . "$(dirname "$0")/common.sh" (sourced by a self-test; needs bash)
# shellcheck source=tests/lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/../lib.sh"
# shellcheck disable=SC2034  # for the scripts that source this
tests_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
work=
scratch_dir work

# verdict accept|reject WHAT PATTERN COMMAND...: COMMAND must exit 0 (accept)
# or not (reject), and print a line matching the extended regular expression
# PATTERN, "" for any: for a reject, the line that names the fault, so that a
# checker failing for another reason (a usage error, a missing file) does
# not pass for catching it.
verdict() {
  local want=$1 what=$2 pattern=$3 status
  shift 3
  "$@" >"$work/verdict.out" 2>&1
  status=$?
  if { [[ $want == accept && $status == 0 ]] || [[ $want == reject && $status != 0 ]]; } &&
    { [[ -z $pattern ]] || grep -Eq -- "$pattern" "$work/verdict.out"; }; then
    ok "$want: $what"
  else
    fail "$what: exit status $status, want $want${pattern:+ and a line matching '$pattern'}; output:"
    sed 's/^/    /' "$work/verdict.out" | head -n 40
  fi
}
