#!/usr/bin/env bash
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# abi/check.cmake on small libraries: the library its baseline was made from
# passes; a changed parameter type, a function added (a change abidiff calls
# compatible, which still needs the baseline refreshed on purpose) and an
# abidiff that does not run each fail.
# Usage: abi_selftest.sh CXX ABIDW ABIDIFF (needs abigail-tools)
# Needs: cmake
set -u
# shellcheck source=tests/machinery/common.sh
. "$(dirname "$0")/common.sh"
cxx=$1 abidw=$2 abidiff=$3

# library NAME SOURCE: a shared library with debug information.
library() {
  printf '%s\n' "$2" >"$work/$1.cpp"
  "$cxx" -g -shared -fPIC -o "$work/lib$1.so" "$work/$1.cpp" || die "could not build lib$1.so"
}
library v1 'int fixture_read(int value) { return value; }'
library same 'int fixture_read(int value) { return value; }'
library changed 'long fixture_read(long value) { return value; }'
library added 'int fixture_read(int value) { return value; }
int fixture_more() { return 1; }'
"$abidw" --no-corpus-path --no-show-locs --out-file "$work/baseline.abi" "$work/libv1.so" || die "abidw"
run_checker() {
  cmake "-DABIDIFF=$1" "-DBASELINE=$work/baseline.abi" "-DLIBRARY=$work/lib$2.so" -P "$tests_dir/../abi/check.cmake"
}
verdict accept "the same library rebuilt" 'ABI matches the baseline' run_checker "$abidiff" same
verdict reject "a parameter's type changed" 'abidiff status [0-9]+' run_checker "$abidiff" changed
verdict reject "a function added" 'abidiff status 4' run_checker "$abidiff" added
verdict reject "no abidiff to run" 'abidiff did not run' run_checker "$work/no-abidiff" same
finish
