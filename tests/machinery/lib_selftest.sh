#!/usr/bin/env bash
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# tests/lib.sh, the shell checks' one way of reporting, tried in child shells:
# each helper's line, the count of failures, die stopping the run, and
# finish's last line and status; and common.sh's verdict, which every
# self-test's cases go through, judging the exit status and the line both
# ways. This test keeps its own count instead of
# reporting through lib.sh: a fail that does not count, or a finish that
# exits 0, would otherwise hide its own fault.
# Usage: lib_selftest.sh   (needs bash, diff and coreutils)
# Needs: bash
set -u
lib=$(cd "$(dirname "$0")/.." && pwd)/lib.sh
# skip asks dpkg-query, here the stand-in that answers from STAND_IN_DPKG.
PATH=$(cd "$(dirname "$0")" && pwd)/stand-ins:$PATH
export STAND_IN_DPKG="pkg-in=installed pkg-removed=config-files"
wrong=0
work_list=$(mktemp)
trap 'rm -f "$work_list"' EXIT

# try WHAT STATUS SCRIPT WANT: SCRIPT, run by bash after sourcing lib.sh, must
# exit with STATUS ("nonzero" for any but 0) and print exactly WANT.
try() {
  local what=$1 want_status=$2 script=$3 want=$4 got status
  got=$(bash -c ". '${sourced:-$lib}'; $script" 2>&1)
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
try "same_text: equal texts are ok" 0 "same_text t 'a${nl}b' 'a${nl}b'; finish" "ok   t${nl}0 failed"
try "same_text: a difference fails, with the diff" nonzero 'same_text t got want; finish' \
  "FAIL t (< wanted, > got):${nl}    1c1${nl}    < want${nl}    ---${nl}    > got${nl}1 failed"
try "file_diff: the expected and the found lines, control bytes shown" 0 \
  'd=$(mktemp -d); printf "a\nb\n" >"$d/w"; printf "a\nc\001\n" >"$d/g"; file_diff "$d/w" "$d/g"; rm -r "$d"' \
  "    --- expected${nl}    +++ found${nl}    @@ -1,2 +1,2 @@${nl}     a${nl}    -b${nl}    +c^A"
try "same_text: a trailing newline is a difference" nonzero "same_text t 'a${nl}' a; finish" \
  "FAIL t (< wanted, > got):${nl}    1a2${nl}    > ${nl}1 failed"
try "scratch_dir: a folder in \$work, gone after the script" 0 \
  'scratch_dir; [[ -d $work ]] && echo "$work" >"'"$work_list"'"; finish' "0 failed"
[[ -n $(cat "$work_list") && ! -e $(cat "$work_list") ]] || { echo "FAIL scratch_dir left $(cat "$work_list")" && wrong=$((wrong + 1)); }
try "scratch_dir VAR: the folder in \$VAR" 0 'scratch_dir here; [[ -d $here && -z ${work:-} ]] && ok d; finish' "ok   d${nl}0 failed"
# CTest's skip is exit 77; under CI=true it stands only where the package is
# not installed (absent, or removed with its configuration left).
try "skip outside CI: 77 and its reason" 77 'unset CI; skip pkg-in the check' "skipped: the check (needs Debian's pkg-in)"
try "skip under CI=true, the package absent: 77" 77 'CI=true; skip pkg-out the check' "skipped: the check (needs Debian's pkg-out)"
try "skip under CI=true, the package removed: 77" 77 'CI=true; skip pkg-removed the check' \
  "skipped: the check (needs Debian's pkg-removed)"
try "skip under CI=true, the package installed: a failure" 1 'CI=true; skip pkg-in the check' \
  "FAIL the check: but Debian's pkg-in is installed, and CI=true runs every check"

# verdict: a reject must see a failing status and the fault's line, an accept
# a passing one; a reject case that ignored the status would pass a checker
# that prints FAIL and exits 0, one that ignored the line a checker failing
# for another reason.
sourced=$(cd "$(dirname "$0")" && pwd)/common.sh
try "verdict reject: a failing status with the line" 0 "verdict reject w '^FAIL x' bash -c 'echo FAIL x; exit 1'; finish" \
  "ok   reject: w${nl}0 failed"
try "verdict reject: the line but a passing status fails" nonzero "verdict reject w '^FAIL x' bash -c 'echo FAIL x'; finish" \
  "FAIL w: exit status 0, want reject and a line matching '^FAIL x'; output:${nl}    FAIL x${nl}1 failed"
try "verdict reject: a failing status without the line fails" nonzero "verdict reject w '^FAIL x' bash -c 'echo usage; exit 2'; finish" \
  "FAIL w: exit status 2, want reject and a line matching '^FAIL x'; output:${nl}    usage${nl}1 failed"
try "verdict accept: a passing status" 0 "verdict accept w '' true; finish" "ok   accept: w${nl}0 failed"
try "verdict accept: a failing status fails" nonzero "verdict accept w '^0 failed' bash -c 'echo 0 failed; exit 1'; finish" \
  "FAIL w: exit status 1, want accept and a line matching '^0 failed'; output:${nl}    0 failed${nl}1 failed"
unset sourced

echo "$wrong failed"
[[ $wrong == 0 ]]
