#!/usr/bin/env bash
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# Every fuzz_NAME.cpp in the source directory has its seeds in corpus/NAME,
# a built fuzz_NAME that defines LLVMFuzzerTestOneInput, and the fuzz tests
# that run it (fuzz_NAME_corpus over the seeds and reproducers, fuzz_NAME,
# and fuzz_NAME_budget, the runs its plants are found in), so a target left
# out of the build is not left unfuzzed; and at least one plant,
# plants/NAME/WHAT.cmake, each with its test fuzz_NAME_plant_WHAT, so that
# no target goes unshown to find anything (plant_test.sh). Each
# target and each LIBRARY carries libFuzzer's coverage counters (the
# __sancov_cntrs section) itself: linking -fsanitize=fuzzer brings libFuzzer's
# __sanitizer_cov_* functions into a binary compiled without coverage too.
# The targets are the tree's fuzz_*.cpp, never the CMake list of binaries:
# each must also be among those fuzz_instrumented checks for the sanitizers,
# so a list emptied by the code under test cannot pass it.
# Usage: targets_test.sh FUZZ_SOURCE_DIR BINARY_DIR BUILD_DIR [LIBRARY...]
#   Needs binutils' readelf and ctest; by hand, on the fuzz preset's build.
# Needs: readelf ctest
set -u
sources=$1 binaries=$2 build=$3
shift 3
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/../tests/lib.sh"
# counters FILE WHAT: FILE's own code is instrumented for coverage.
counters() {
  if readelf -SW "$1" 2>/dev/null | grep -q ' __sancov_cntrs '; then
    ok "$2: coverage counters (__sancov_cntrs)"
  else
    fail "$2: no coverage counters (__sancov_cntrs) in $1: built without -fsanitize=fuzzer-no-link"
  fi
}
registered=$(ctest --test-dir "$build" -N -L '^fuzz$' | sed -En 's/^ *Test +#[0-9]+: //p') ||
  die "ctest -N in $build"
instrumented=$(ctest --test-dir "$build" -N --show-only=json-v1 -R '^fuzz_instrumented$') ||
  die "ctest -N --show-only=json-v1 in $build"
for source in "$sources"/fuzz_*.cpp; do
  [[ -e $source ]] || die "no fuzz_*.cpp in $sources"
  name=$(basename "$source" .cpp) target=${name#fuzz_}
  [[ -n $(ls -A "$sources/corpus/$target" 2>/dev/null) ]] || fail "$name: no seeds in corpus/$target"
  if readelf -sW "$binaries/$name" 2>/dev/null | grep -Eq ' FUNC +GLOBAL +DEFAULT +[0-9]+ LLVMFuzzerTestOneInput$'; then
    ok "$name: built, and defines LLVMFuzzerTestOneInput"
  else
    fail "$name: no fuzz target $binaries/$name defining LLVMFuzzerTestOneInput"
  fi
  [[ ! -e $binaries/$name ]] || counters "$binaries/$name" "$name"
  for test in "${name}_corpus" "$name" "${name}_budget"; do
    grep -Fxq "$test" <<<"$registered" || fail "$name: no fuzz test $test"
  done
  # A target that is not shown to find a fault planted for it may find
  # nothing at all: each has plants, and each plant its test.
  planted=0
  for plant in "$sources/plants/$target"/*.cmake; do
    [[ -e $plant ]] || continue
    planted=$((planted + 1))
    test=${name}_plant_$(basename "$plant" .cmake)
    grep -Fxq "$test" <<<"$registered" || fail "$name: no fuzz test $test for its plant plants/$target/${plant##*/}"
  done
  if ((planted > 0)); then
    ok "$name: $planted plants, each with its test"
  else
    fail "$name: no plant in plants/$target/: a fault the target must be shown to find"
  fi
  grep -Fq "\"$binaries/$name\"" <<<"$instrumented" ||
    fail "$name: $binaries/$name is not among the files fuzz_instrumented checks for the sanitizers"
done
for library in "$@"; do
  counters "$library" "$(basename "$library")"
done
finish
