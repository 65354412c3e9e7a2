#!/usr/bin/env bash
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# Every shell script of the tree clean under `shellcheck -S warning -x`: each
# *.sh, each file that starts with a sh or bash #!, .ci/run and the Debian
# autopkgtests; first, a planted script with a warning must be refused, so
# a checker that passes everything does not pass the tree. And every script
# under tests/ says in a "Usage:" line how to run it by hand.
# Usage: shellcheck_test.sh [SHELLCHECK] [SOURCE_DIR]
#   Needs shellcheck (Debian's shellcheck); skips without it (exit 77).
set -u
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/../lib.sh"
shellcheck=${1:-shellcheck}
source_dir=${2:-$(cd "$(dirname "$0")/../.." && pwd)}
command -v "$shellcheck" >/dev/null || skip shellcheck "the shell scripts' check"
work=
scratch_dir work
cd "$source_dir" || die "cd $source_dir"

# A cd whose failure is ignored: SC2164, a warning.
printf '#!/usr/bin/env bash\ncd "$1"\nrm -rf ./*\n' >"$work/planted.sh"
if "$shellcheck" -S warning -x "$work/planted.sh" >"$work/planted.out" 2>&1; then
  fail "shellcheck passes a planted cd without || exit (SC2164)"
elif grep -q SC2164 "$work/planted.out"; then
  ok "shellcheck refuses the planted SC2164"
else
  fail "shellcheck fails the planted script, but not for SC2164:"
  sed 's/^/    /' "$work/planted.out"
fi

# The list in a file: no process substitution, a bare root may have no /dev/fd.
find . \( -name .git -o -path ./build \) -prune -o -type f -print | sort >"$work/files"
scripts=()
while IFS= read -r file; do
  file=${file#./}
  if [[ $file == *.sh || $file == .ci/run || $file == debian/tests/* && $file != debian/tests/control ]] ||
    head -n 1 "$file" | grep -Eq '^#!(/usr)?/bin/(env )?(ba)?sh\b'; then
    scripts+=("$file")
  fi
done <"$work/files"
[[ ${#scripts[@]} -gt 0 ]] || die "no shell script under $source_dir"
for script in "${scripts[@]}"; do
  if "$shellcheck" -S warning -x "$script" >"$work/out" 2>&1; then
    ok "shellcheck: $script"
  else
    fail "shellcheck: $script:"
    sed 's/^/    /' "$work/out"
  fi
  if [[ $script == tests/* ]]; then
    grep -Eq '^#.*\bUsage: ' "$script" || fail "$script has no '# Usage:' line"
  fi
done
finish
