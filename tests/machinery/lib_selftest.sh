#!/usr/bin/env bash
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# tests/lib.sh, the shell checks' one way of reporting, tried in child shells:
# each helper's line, the count of failures, die stopping the run, and
# finish's last line and status. This test keeps its own count instead of
# reporting through lib.sh: a fail that does not count, or a finish that
# exits 0, would otherwise hide its own fault.
# Usage: lib_selftest.sh
set -u
lib=$(cd "$(dirname "$0")/.." && pwd)/lib.sh
wrong=0

# try WHAT STATUS SCRIPT WANT: SCRIPT, run by bash after sourcing lib.sh, must
# exit with STATUS ("nonzero" for any but 0) and print exactly WANT.
try() {
  local what=$1 want_status=$2 script=$3 want=$4 got status
  got=$(bash -c ". '$lib'; $script" 2>&1)
  status=$?
  if [[ $got == "$want" ]] && { [[ $want_status == nonzero && $status != 0 ]] || [[ $status == "$want_status" ]]; }; then
    echo "ok   $what"
  else
    echo "FAIL $what: status $status (want $want_status), output:"
    printf '%s\n' "$got" | sed 's/^/    /'
    echo "  want:"
    printf '%s\n' "$want" | sed 's/^/    /'
    wrong=$((wrong + 1))
  fi
}

nl=$'\n'
try "finish alone: 0 failed, status 0" 0 'finish' "0 failed"
try "ok: its line, counted as no failure" 0 'ok "one  two" three; finish' "ok   one  two three${nl}0 failed"
try "fail: its line, and the run goes on" nonzero 'fail x; ok y; finish' "FAIL x${nl}ok   y${nl}1 failed"
try "fail: every one counted" nonzero 'fail a; fail b; ok c; fail d; finish' \
  "FAIL a${nl}FAIL b${nl}ok   c${nl}FAIL d${nl}3 failed"
# An exit status is taken modulo 256: a count used as the status would pass here.
try "finish after 256 failures is not a pass" nonzero 'for i in {1..256}; do fail n >/dev/null; done; finish' \
  "256 failed"
try "run_check: by the command's status, with its arguments" nonzero \
  'run_check yes test 2 = 2; run_check no test 2 = 3; run_check false false; finish' \
  "ok   yes${nl}FAIL no${nl}FAIL false${nl}2 failed"
try "run_check: ok for a passing command" 0 'run_check t true; finish' "ok   t${nl}0 failed"
try "result: the status of the command just run" nonzero \
  'true; result r; (exit 3); result s; false; result t; finish' "ok   r${nl}FAIL s${nl}FAIL t${nl}2 failed"
try "result: ok after a pass" 0 ':; result r; finish' "ok   r${nl}0 failed"
try "die: FAIL, the count, a failing status, and nothing after it" nonzero 'ok a; die stop; ok after' \
  "ok   a${nl}FAIL stop${nl}1 failed"
try "die with earlier failures counts them all" nonzero 'fail a; die b' "FAIL a${nl}FAIL b${nl}2 failed"
try "finish ends the script" 0 'ok a; finish; echo after' "ok   a${nl}0 failed"
try "under set -e a failed check does not stop the run" nonzero 'set -e; run_check f false; fail g; ok h; finish' \
  "FAIL f${nl}FAIL g${nl}ok   h${nl}2 failed"

echo "$wrong failed"
[[ $wrong == 0 ]]
