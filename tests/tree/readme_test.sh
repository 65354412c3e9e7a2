#!/usr/bin/env bash
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# The program at the top of README.md, compiled as it stands against the built
# library, must print exactly the output shown beneath it.
# Usage: readme_test.sh README CXX INCLUDE_DIR LIBRARY_DIR [CXX_FLAGS]
set -uo pipefail
readme=$1 cxx=$2 include=$3 libdir=$4 flags=${5:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/../lib.sh"
# Its complaint says which block is missing; that is the check's FAIL line.
reason=$("$(dirname "$0")/readme_program.sh" "$readme" "$work" 2>&1) || die "$reason"
# shellcheck disable=SC2086  # the flags are words for the compiler
"$cxx" $flags -std=c++11 -Wall -Wextra -Werror -I"$include" "$work/example.cpp" -L"$libdir" -lzelutils \
  -Wl,-rpath,"$libdir" -o "$work/example" || die "the README's program does not build"
"$work/example" >"$work/got.txt" || die "the README's program exits $?"
run_check "the README's program prints what it shows" diff -u "$work/want.txt" "$work/got.txt"
finish
