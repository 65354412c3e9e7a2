#!/usr/bin/env bash
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# Every shell script of the tree clean under `shellcheck -S warning -x`: each
# *.sh, each file that starts with a sh or bash #!, .ci/run and the Debian
# autopkgtests; first, planted scripts with a warning, one found only by
# its #! line, must be found and refused by the same code, so a checker
# that passes everything, checks at -S error or finds fewer files does not
# pass the tree. No pipeline under pipefail ends in grep -q. And every script
# under tests/ says in a "Usage:" line how to run it by hand.
# Usage: shellcheck_test.sh [SHELLCHECK] [SOURCE_DIR]
#   Needs shellcheck (Debian's shellcheck); skips without it (exit 77).
# Needs: shellcheck git
set -u
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/../lib.sh"
shellcheck=${1:-shellcheck}
source_dir=${2:-$(cd "$(dirname "$0")/../.." && pwd)}
command -v "$shellcheck" >/dev/null || skip shellcheck "the shell scripts' check"
work=
scratch_dir work
cd "$source_dir" || die "cd $source_dir"

# scripts_of DIR: the shell scripts under DIR, one a line: each *.sh, each
# file that starts with a sh or bash #!, .ci/run and the Debian autopkgtests.
# The list in a file: no process substitution, a bare root may have no /dev/fd.
scripts_of() {
  (cd "$1" && find . \( -name .git -o -path ./build \) -prune -o -type f -print) | sort | while IFS= read -r file; do
    file=${file#./}
    if [[ $file == *.sh || $file == .ci/run || $file == debian/tests/* && $file != debian/tests/control ]] ||
      head -n 1 "$1/$file" | grep -E '^#!(/usr)?/bin/(env )?(ba)?sh\b' >/dev/null; then
      echo "$file"
    fi
  done
}
# lint FILE: the one way a script is checked, the planted ones as the tree's.
lint() { "$shellcheck" -S warning -x "$1"; }
# quiet_pipes FILE: under pipefail, the lines whose pipeline ends in a grep
# -q. grep -q exits at its first match, the writer before it dies of
# SIGPIPE if it has more to write, and pipefail then fails the pipeline:
# a check that fails now and then, on a loaded machine. grep without -q
# (>/dev/null) reads it all.
quiet_pipes() {
  grep -q 'pipefail' "$1" && grep -nE '(^|[^|])\|[[:space:]]*grep[[:space:]]+(-[[:alnum:]]*q[[:alnum:]]*|--quiet)\b' "$1"
}

# First, planted scripts the same two functions must find and refuse, so
# that neither the selection nor the severity can shrink unseen: a cd whose
# failure is ignored (SC2164, a warning, not an error) in a *.sh, and the same
# in a script named without .sh that only its bash #! line makes one.
mkdir -p "$work/planted/tools"
printf '#!/usr/bin/env bash\ncd "$1"\nrm -rf ./*\n' >"$work/planted/planted.sh"
printf '#!/bin/bash\ncd "$1"\nrm -rf ./*\n' >"$work/planted/tools/planted-tool"
printf 'not a script\n' >"$work/planted/notes.txt"
same_text "the scripts found in a planted tree, by name and by #! line" \
  "$(scripts_of "$work/planted" | tr '\n' ' ')" "planted.sh tools/planted-tool "
for planted in planted.sh tools/planted-tool; do
  if lint "$work/planted/$planted" >"$work/planted.out" 2>&1; then
    fail "shellcheck passes the planted $planted's cd without || exit (SC2164, a warning)"
  elif grep -q SC2164 "$work/planted.out"; then
    ok "shellcheck refuses the planted $planted's SC2164"
  else
    fail "shellcheck fails the planted $planted, but not for SC2164:"
    sed 's/^/    /' "$work/planted.out"
  fi
done

# And a pipeline into grep -q under pipefail, planted, must be found, while
# the same grep reading a file or a here-string, or one without pipefail,
# is not.
bar='|' # kept out of this file's own lines, which the check reads too
printf '#!/usr/bin/env bash\nset -o pipefail\ngit show HEAD:x %s grep -q y && echo y\n' "$bar" >"$work/planted/quiet.sh"
printf '#!/usr/bin/env bash\nset -o pipefail\ngrep -q y f %s%s grep -Eq y <<<"$x"\ngit show HEAD:x %s grep y >/dev/null\n' "$bar" "$bar" "$bar" >"$work/planted/whole.sh"
printf '#!/usr/bin/env bash\ngit show HEAD:x %s grep -q y\n' "$bar" >"$work/planted/nopipefail.sh"
quiet_pipes "$work/planted/quiet.sh" >/dev/null && ok "a pipeline into grep -q under pipefail is found" ||
  fail "quiet_pipes misses the planted pipeline into grep -q under pipefail"
for planted in whole.sh nopipefail.sh; do
  quiet_pipes "$work/planted/$planted" >/dev/null && fail "quiet_pipes takes the planted $planted for a pipeline into grep -q" ||
    ok "quiet_pipes leaves $planted alone"
done

scripts_of . >"$work/files"
scripts=()
while IFS= read -r file; do scripts+=("$file"); done <"$work/files"
[[ ${#scripts[@]} -gt 0 ]] || die "no shell script under $source_dir"
for script in "${scripts[@]}"; do
  if lint "$script" >"$work/out" 2>&1; then
    ok "shellcheck: $script"
  else
    fail "shellcheck: $script:"
    sed 's/^/    /' "$work/out"
  fi
  if quiet_pipes "$script" >"$work/out"; then
    fail "$script: a pipeline into grep -q under pipefail (grep ... >/dev/null reads it all):"
    sed 's/^/    /' "$work/out"
  fi
  if [[ $script == tests/* ]]; then
    grep -Eq '^#.*\bUsage: ' "$script" || fail "$script has no '# Usage:' line"
  fi
done
finish
