#!/usr/bin/env bash
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# The program at the top of README.md, compiled as it stands against the built
# library, must print exactly the output shown beneath it. It compiles as
# C++11 (the header's promise) with the warnings the project's own code is
# held to, as the documents promise them (-Wall -Wextra -Wpedantic as errors),
# so a reader's copy must build cleanly too.
# With LIBRARY_DIR "-" it is only compiled (-fsyntax-only), for the other
# compilers at hand.
# Usage: readme_test.sh README CXX INCLUDE_DIR LIBRARY_DIR|- [CXX_FLAGS]
#   (the warnings are read from the promise of README's docs/*.md; needs the
#   library built unless "-")
# Needs: bash
set -uo pipefail
if [[ $# -lt 4 ]]; then
  echo "usage: readme_test.sh README CXX INCLUDE_DIR LIBRARY_DIR|- [CXX_FLAGS]" >&2
  exit 2
fi
readme=$1 cxx=$2 include=$3 libdir=$4 flags=${5:-}
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/../lib.sh"
work=
scratch_dir work
# Its complaint says which block is missing; that is the check's FAIL line.
reason=$("$(dirname "$0")/readme_program.sh" "$readme" "$work" 2>&1) || die "$reason"
# The flags are what the documents beside README promise ("warnings
# (`-W...`) as errors", docs/building.md), which doc_figures holds to
# zelutils_warnings in CMakeLists.txt: read from the promise, not from the
# build, so a check that lost one of them fails its self-test.
docs=$(dirname "$readme")/docs
# shellcheck disable=SC2016  # the backquotes are the document's
promise=$(sed -n 's/.*warnings (`\(-W[^`]*\)`) as errors.*/\1/p' "$docs"/*.md 2>/dev/null | head -n 1)
[[ $promise == -W* ]] || die "no document in $docs promises \"warnings (\`-W...\`) as errors\""
warnings="$promise -Werror"
if [[ $libdir == - ]]; then
  # shellcheck disable=SC2086  # the flags are words for the compiler
  run_check "the README's program compiles with $(basename "$cxx") -std=c++11 $warnings" \
    "$cxx" $flags -std=c++11 $warnings -fsyntax-only -I"$include" "$work/example.cpp"
  finish
fi
# shellcheck disable=SC2086  # the flags and warnings are words for the compiler
"$cxx" $flags -std=c++11 $warnings -I"$include" "$work/example.cpp" -L"$libdir" -lzelutils \
  -Wl,-rpath,"$libdir" -o "$work/example" || die "the README's program does not build with $warnings"
"$work/example" >"$work/got.txt" || die "the README's program exits $?"
run_check "the README's program prints what it shows" diff -u "$work/want.txt" "$work/got.txt"
finish
