#!/usr/bin/env bash
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# The C++ of the tree is as clang-format leaves it with the tree's
# .clang-format (Google style, 100 columns): every tracked or new, not
# ignored, .cpp and .h file. A misformatted fixture must be rejected first,
# so that a clang-format that finds no style file, or checks nothing, fails.
# Usage: format_test.sh CLANG_FORMAT SOURCE_DIR
# Needs: git
set -uo pipefail
clang_format=$1 source=$2
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/../lib.sh"
# --fallback-style=none: without the .clang-format nothing would be checked.
style=(--style=file --fallback-style=none --dry-run -Werror)
fixture=$source/tests/tree/fixtures/misformatted.cpp.txt
! "$clang_format" "${style[@]}" --assume-filename="$source/tests/misformatted.cpp" <"$fixture" 2>/dev/null
result "a misformatted file is rejected"
"$clang_format" --style=file --fallback-style=none --assume-filename="$source/tests/misformatted.cpp" <"$fixture" |
  "$clang_format" "${style[@]}" --assume-filename="$source/tests/misformatted.cpp"
result "the same file once formatted passes"

if git -C "$source" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  files=$(git -C "$source" ls-files --cached --others --exclude-standard -- '*.cpp' '*.h')
else
  files=$(cd "$source" && find include src tests tools bench fuzz -name '*.cpp' -o -name '*.h')
fi
[[ -n $files ]] || die "no C++ files found in $source"
# The selection above must hold every C++ source and header the tree has, by
# any of the names clang-format reads as C++: a pattern narrowed to sources
# alone would leave the public header unchecked without a word. (The one C
# file, bench/zelname_floor.c, is the benchmark's floor and keeps its own form.)
if git -C "$source" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  every=$(git -C "$source" ls-files --cached --others --exclude-standard |
    grep -E '\.(h|hh|hpp|hxx|cc|cpp|cxx|ipp|inc)$')
  unchecked=$(comm -23 <(sort -u <<<"$every") <(sort -u <<<"$files"))
  if [[ -n $unchecked ]]; then
    fail "not format-checked: $(tr '\n' ' ' <<<"$unchecked")"
  else
    ok "every C++ file is selected, headers ($(grep -c '\.h$' <<<"$files")) included"
  fi
fi
count=0
for file in $files; do
  count=$((count + 1))
  [[ -f $source/$file ]] || continue # deleted in the work tree, not yet in the index
  if ! "$clang_format" "${style[@]}" "$source/$file" 2>/dev/null; then
    fail "$file is not formatted: clang-format -i $file"
  fi
done
[[ $failures == 0 ]] && ok "$count C++ files formatted"
finish
