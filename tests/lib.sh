# shellcheck shell=bash
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# The shell tests' one way of reporting, sourced by each: a line per check,
# "ok   WHAT" or "FAIL WHAT", then "N failed"; the status is 0 only when
# nothing failed.
# Usage: . tests/lib.sh (sourced by a bash script; needs only bash and diff)
#   ok WHAT, fail WHAT      a check's result; the run goes on
#   run_check WHAT COMMAND... ok or fail by the command's status
#   result WHAT             ok or fail by the status of the command just run
#   die WHAT                a step the rest needs failed: FAIL, and stop there
#   finish                  the last line and the status
#   same_text WHAT GOT WANT ok if the two texts are equal, else fail and the diff
#   file_diff WANT GOT      what two files that should be equal hold: diff -u,
#                           "-" expected and "+" found, control bytes shown
#                           as cat -v does, at most 40 lines
#   scratch_dir [VAR]       a new scratch folder in $VAR (default: work),
#                           removed when the script exits
#   skip PACKAGE WHY        the test cannot run without Debian's PACKAGE: exit
#                           77, CTest's skip (SKIP_RETURN_CODE); but under
#                           CI=true with PACKAGE installed, a failure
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
same_text() {
  if [[ $2 == "$3" ]]; then
    ok "$1"
  else
    fail "$1 (< wanted, > got):"
    # Files, not process substitution: a bare root may have no /dev/fd.
    local dir
    dir=$(mktemp -d) || return
    printf '%s\n' "$3" >"$dir/want"
    printf '%s\n' "$2" >"$dir/got"
    diff "$dir/want" "$dir/got" | sed 's/^/    /'
    rm -rf "$dir"
  fi
}
file_diff() {
  # A byte offset alone says neither what was expected nor what came;
  # the files may hold NUL bytes and ill-formed UTF-8, hence -a and cat -v.
  diff -u -a --label expected --label found "$1" "$2" | head -n 40 | cat -v | sed 's/^/    /'
}
scratch_dir() {
  local dir
  dir=$(mktemp -d) || die "mktemp -d: no scratch folder"
  printf -v "${1:-work}" %s "$dir"
  # shellcheck disable=SC2064  # the folder's name, fixed now
  trap "rm -rf '$dir'" EXIT
}
skip() {
  local package=$1
  shift
  if [[ ${CI:-} == true ]] && [[ $(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null) == installed ]]; then
    echo "FAIL $*: but Debian's $package is installed, and CI=true runs every check"
    exit 1
  fi
  echo "skipped: $* (needs Debian's $package)"
  exit 77
}
