# shellcheck shell=bash
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# Sourced by the self-tests of the test machinery: lib.sh's reporting (which
# lib_selftest.sh proves), a scratch directory, and a checker's verdict on a
# fixture.
# shellcheck source=tests/lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/../lib.sh"
# shellcheck disable=SC2034  # for the scripts that source this
tests_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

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

# same WHAT GOT WANT: two texts must be equal (the diff: < wanted, > got).
# No process substitution: a bare root may have no /dev/fd.
same() {
  if [[ $2 == "$3" ]]; then
    ok "$1"
  else
    fail "$1:"
    printf '%s\n' "$3" >"$work/same.want"
    printf '%s\n' "$2" >"$work/same.got"
    diff "$work/same.want" "$work/same.got" | sed 's/^/    /'
  fi
}
