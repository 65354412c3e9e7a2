# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# The shell tests' one way of reporting, sourced by each: a line per check,
# "ok   WHAT" or "FAIL WHAT", then "N failed"; the status is 0 only when
# nothing failed.
#   ok WHAT, fail WHAT      a check's result; the run goes on
#   run_check WHAT COMMAND... ok or fail by the command's status
#   result WHAT             ok or fail by the status of the command just run
#   die WHAT                a step the rest needs failed: FAIL, and stop there
#   finish                  the last line and the status
failures=0
ok() { echo "ok   $*"; }
fail() {
  echo "FAIL $*"
  failures=$((failures + 1))
}
run_check() {
  local what=$1
  shift
  if "$@"; then ok "$what"; else fail "$what"; fi
}
result() {
  local status=$?
  if [[ $status == 0 ]]; then ok "$*"; else fail "$*"; fi
}
finish() {
  echo "$failures failed"
  [[ $failures == 0 ]]
  exit
}
die() {
  fail "$*"
  finish
}
