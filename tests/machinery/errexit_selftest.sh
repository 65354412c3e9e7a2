#!/usr/bin/env bash
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# A shell test under set -e must still print the FAIL line and the count of
# the check that failed. lib.sh's result reads the status of the command
# before it, which set -e never lets it see fail: so no script of the tree
# that sets -e and sources lib.sh may call result (run_check instead), and
# debian_test.sh's ERR trap must turn any other failing step into its FAIL
# line and the count. Planted scripts show both faults and are rejected.
# Usage: errexit_selftest.sh SOURCE_DIR   (needs bash and git)
# Needs: git
set -u
# shellcheck source=tests/machinery/common.sh
. "$(dirname "$0")/common.sh"
source_dir=$1
lib=$tests_dir/lib.sh

# uses_result DIR FILE...: each FILE under DIR that sets -e, sources lib.sh
# and calls result, one line each; fails when there is one.
uses_result() {
  local dir=$1 file found=0
  shift
  for file in "$@"; do
    grep -Eq '^set -[a-z]*e' "$dir/$file" && grep -q 'lib\.sh' "$dir/$file" || continue
    if grep -nE '(^|[;&|]) *result( |$)' "$dir/$file" | sed "s|^|FAIL $file:|; s|\$| (under set -e, result never sees a failure: use run_check)|" | grep .; then
      found=1
    fi
  done
  [[ $found == 0 ]] && echo "0 failed"
  return $found
}

# Planted: a check written as "command; result" and one as run_check, each
# failing, under set -e.
mkdir -p "$work/tree"
printf '#!/bin/bash\nset -euo pipefail\n. %q\nfalse\nresult "planted check"\nfinish\n' "$lib" >"$work/tree/result.sh"
printf '#!/bin/bash\nset -euo pipefail\n. %q\nrun_check "planted check" false\nfinish\n' "$lib" >"$work/tree/run_check.sh"
printf '#!/bin/bash\n. %q\nfalse\nresult "planted check"\nfinish\n' "$lib" >"$work/tree/no-errexit.sh"
# The fault the rule exists for: the run ends, failing, with neither line.
silent() { ! bash "$1" >"$work/silent.out" 2>&1 && ! grep -Eq '^FAIL|failed$' "$work/silent.out"; }
run_check "under set -e, a failing command before result ends the run without its FAIL line or count" \
  silent "$work/tree/result.sh"
verdict reject "under set -e, run_check prints the FAIL line" '^FAIL planted check$' bash "$work/tree/run_check.sh"
verdict reject "under set -e, run_check prints the count" '^1 failed$' bash "$work/tree/run_check.sh"
verdict reject "the check rejects result under set -e" '^FAIL result.sh:5:result "planted check"' \
  uses_result "$work/tree" result.sh
verdict accept "the check accepts run_check under set -e, and result without it" '^0 failed$' \
  uses_result "$work/tree" run_check.sh no-errexit.sh

# The tree's scripts.
cd "$source_dir" || die "cd $source_dir"
git ls-files '*.sh' 'debian/tests/*' .ci/run >"$work/scripts"
mapfile -t scripts <"$work/scripts"
[[ ${#scripts[@]} -gt 0 ]] || die "no shell script in $source_dir"
verdict accept "no script of the tree under set -e reports through result (${#scripts[@]} scripts)" '^0 failed$' \
  uses_result . "${scripts[@]}"

# debian_test.sh's ERR trap, in a script that fails a step outside run_check.
trap_line=$(grep -E "^trap '.*' ERR$" tests/package/debian_test.sh)
[[ -n $trap_line ]] || fail "tests/package/debian_test.sh has no ERR trap: a failing step under set -e prints no FAIL line"
printf '#!/bin/bash\nset -euo pipefail\n. %q\n%s\nok before\nfalse planted step\nok after\nfinish\n' \
  "$lib" "$trap_line" >"$work/trapped.sh"
verdict reject "debian_test.sh's ERR trap: a failing step's FAIL line" '^FAIL line 6: false planted step exits 1$' \
  bash "$work/trapped.sh"
verdict reject "debian_test.sh's ERR trap: the count" '^1 failed$' bash "$work/trapped.sh"
finish
