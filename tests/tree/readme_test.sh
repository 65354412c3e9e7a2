#!/usr/bin/env bash
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# The program at the top of README.md, compiled as it stands against the built
# library, must print exactly the output shown beneath it. It compiles as
# C++11 (the header's promise) with the warnings the project's own code is
# held to, zelutils_warnings in CMakeLists.txt (-Wall -Wextra -Wpedantic, as
# the documents say), made errors: a reader's copy must build cleanly too.
# With LIBRARY_DIR "-" it is only compiled (-fsyntax-only), for the other
# compilers at hand.
# Usage: readme_test.sh README CXX INCLUDE_DIR LIBRARY_DIR|- [CXX_FLAGS]
#   (the warnings are read from this tree's CMakeLists.txt; needs the library
#   built unless "-")
set -uo pipefail
if [[ $# -lt 4 ]]; then
  echo "usage: readme_test.sh README CXX INCLUDE_DIR LIBRARY_DIR|- [CXX_FLAGS]" >&2
  exit 2
fi
readme=$1 cxx=$2 include=$3 libdir=$4 flags=${5:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/../lib.sh"
# Its complaint says which block is missing; that is the check's FAIL line.
reason=$("$(dirname "$0")/readme_program.sh" "$readme" "$work" 2>&1) || die "$reason"
# shellcheck disable=SC2016  # the $ starts CMake's generator expression
warnings=$(sed -n 's/^target_compile_options(zelutils_warnings INTERFACE \(-W[^$)]*[^ $)]\).*/\1/p' \
  "$(dirname "$0")/../../CMakeLists.txt")
[[ $warnings == -W* ]] || die "no target_compile_options(zelutils_warnings INTERFACE -W...) in CMakeLists.txt"
if [[ $libdir == - ]]; then
  # shellcheck disable=SC2086  # the flags are words for the compiler
  run_check "the README's program compiles with $(basename "$cxx") -std=c++11 $warnings -Werror" \
    "$cxx" $flags -std=c++11 $warnings -Werror -fsyntax-only -I"$include" "$work/example.cpp"
  finish
fi
# shellcheck disable=SC2086  # the flags and warnings are words for the compiler
"$cxx" $flags -std=c++11 $warnings -Werror -I"$include" "$work/example.cpp" -L"$libdir" -lzelutils \
  -Wl,-rpath,"$libdir" -o "$work/example" || die "the README's program does not build with $warnings -Werror"
"$work/example" >"$work/got.txt" || die "the README's program exits $?"
run_check "the README's program prints what it shows" diff -u "$work/want.txt" "$work/got.txt"
finish
