#!/usr/bin/env bash
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# What a configure turns on by default, each from both sides: a plain
# top-level configure with GoogleTest installed registers the tests (the AUTO
# default), BUILD_TESTING=OFF and ZELUTILS_BUILD_TESTS=OFF turn them off, and
# without GoogleTest AUTO says so and builds without them while ON fails;
# the benchmark likewise with Google Benchmark; the switches in any case
# (auto, On); a preset configured under CI=true has ZELUTILS_REQUIRE_ALL on,
# and off without it; the arm32-libcxx toolchain without its libc++ gives
# that one cause. Configures only: nothing is built.
# Usage: configure_selftest.sh SOURCE_DIR CXX (needs cmake)
#   Needs cmake, CXX, and GoogleTest and Google Benchmark installed.
# Needs: cmake ctest /usr/include/gtest/gtest.h /usr/include/benchmark/benchmark.h
set -u
# shellcheck source=tests/machinery/common.sh
. "$(dirname "$0")/common.sh"
source_dir=$1 cxx=$2

# configure WHAT STATUS TESTS PATTERN CMAKE_ARGS...: a configure of the tree
# must exit 0 or nonzero, register TESTS ("some" or "none", then +NAME for a
# test that must be there and -NAME for one that must not) and print a line
# matching PATTERN ("" for any).
configure() {
  local what=$1 want_status=$2 want_tests=$3 pattern=$4 dir=$work/$((++configures)) status count bad=
  shift 4
  env -u CI cmake -S "$source_dir" -B "$dir" -DCMAKE_CXX_COMPILER="$cxx" "$@" >"$dir.log" 2>&1
  status=$?
  { [[ $want_status == 0 && $status == 0 ]] || [[ $want_status == nonzero && $status != 0 ]]; } ||
    bad+=" status $status, want $want_status;"
  if [[ $status == 0 ]]; then
    ctest --test-dir "$dir" -N >"$dir.tests"
    count=$(sed -n 's/^Total Tests: //p' "$dir.tests")
    local word
    for word in $want_tests; do
      case $word in
        some) [[ $count -gt 0 ]] || bad+=" ${count:-no} tests registered, want some;" ;;
        none) [[ $count == 0 ]] || bad+=" ${count:-no} tests registered, want none;" ;;
        +*) grep -Eq "Test +#[0-9]+: ${word#+}$" "$dir.tests" || bad+=" no test ${word#+};" ;;
        -*) ! grep -Eq "Test +#[0-9]+: ${word#-}$" "$dir.tests" || bad+=" a test ${word#-};" ;;
      esac
    done
  fi
  [[ -z $pattern ]] || grep -Eq -- "$pattern" "$dir.log" || bad+=" no line matching '$pattern';"
  if [[ -z $bad ]]; then ok "$what"; else fail "$what:$bad" && sed 's/^/    /' "$dir.log"; fi
}
configures=0
no_gtest=-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
no_benchmark=-DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
configure "plain configure with GoogleTest and Google Benchmark: tests and the benchmark's" 0 "some +bench_smoke" ""
configure "plain configure without Google Benchmark: tests, no benchmark, said so" 0 "some -bench_smoke" \
  "Benchmarks: off, benchmark not found" "$no_benchmark"
configure "ZELUTILS_BUILD_BENCH=OFF: tests, no benchmark" 0 "some -bench_smoke" "" -DZELUTILS_BUILD_BENCH=OFF
configure "ZELUTILS_BUILD_BENCH=ON without Google Benchmark fails" nonzero none \
  "ZELUTILS_BUILD_BENCH=ON: Benchmarks need benchmark" -DZELUTILS_BUILD_BENCH=ON "$no_benchmark"
# The switches are CMake's: a value in any case means the same.
configure "ZELUTILS_BUILD_TESTS=auto without GoogleTest: no tests, said so" 0 none "Tests: off, GTest not found" \
  -DZELUTILS_BUILD_TESTS=auto "$no_gtest"
configure "ZELUTILS_BUILD_TESTS=On without GoogleTest fails" nonzero none "Tests need GTest" \
  -DZELUTILS_BUILD_TESTS=On "$no_gtest"
configure "ZELUTILS_BUILD_BENCH=auto with the tests: the benchmark's test" 0 "some +bench_smoke" "" -DZELUTILS_BUILD_BENCH=auto
configure "ZELUTILS_BUILD_TESTS=off: no tests" 0 none "" -DZELUTILS_BUILD_TESTS=off
configure "BUILD_TESTING=OFF: no tests" 0 none "" -DBUILD_TESTING=OFF
configure "ZELUTILS_BUILD_TESTS=OFF: no tests" 0 none "" -DZELUTILS_BUILD_TESTS=OFF
configure "plain configure without GoogleTest: no tests, said so" 0 none "Tests: off, GTest not found" "$no_gtest"
configure "ZELUTILS_BUILD_TESTS=ON without GoogleTest fails" nonzero none "ZELUTILS_BUILD_TESTS=ON: Tests need GTest" \
  -DZELUTILS_BUILD_TESTS=ON "$no_gtest"

# require_all CI VALUE: the minimal preset configured with CI=VALUE ("-" for
# unset) must leave ZELUTILS_REQUIRE_ALL true or false (WANT).
require_all() {
  local ci=$1 want=$2 dir=$work/preset-$1 value
  # shellcheck disable=SC2086  # CI=VALUE, or no word at all
  (cd "$source_dir" && env -u CI ${ci/#-/} cmake --preset minimal -B "$dir" >"$dir.log" 2>&1) ||
    { fail "the minimal preset does not configure" && sed 's/^/    /' "$dir.log" && return; }
  value=$(sed -n 's/^ZELUTILS_REQUIRE_ALL:[A-Z]*=//p' "$dir/CMakeCache.txt")
  if [[ $want == true && $value =~ ^(1|ON|YES|TRUE|Y|true|on|yes)$ ]] || [[ $want == false && ! $value =~ ^(1|ON|YES|TRUE|Y|true|on|yes)$ ]]; then
    ok "a preset configured with ${ci/#-/CI unset}: ZELUTILS_REQUIRE_ALL is '$value'"
  else
    fail "a preset configured with ${ci/#-/CI unset}: ZELUTILS_REQUIRE_ALL is '$value', want $want"
  fi
}
require_all CI=true true
require_all - false
# The arm32-libcxx toolchain before its libc++ is unpacked: the configure
# stops with one error, naming the unpack step, and not with CMake's
# follow-on that it found no build program for the generator, which sent
# readers after Ninja.
if command -v ninja >/dev/null; then
  dir=$work/arm32-libcxx
  env -u CI cmake -S "$source_dir" -B "$dir" -G Ninja --toolchain "$source_dir/cmake/toolchains/armv7-thumb2-libcxx.cmake" \
    -DZELUTILS_LIBCXX_ROOT="$work/no-libcxx" >"$dir.log" 2>&1
  status=$?
  errors=$(grep -c '^CMake Error' "$dir.log")
  if [[ $status != 0 && $errors == 1 ]] && grep -q 'cmake/unpack-armhf-libcxx.sh build/armhf-libcxx' "$dir.log"; then
    ok "the arm32-libcxx toolchain without its libc++: one error, the unpack step"
  else
    fail "the arm32-libcxx toolchain without its libc++: status $status, $errors errors, want one naming the unpack step:"
    sed 's/^/    /' "$dir.log"
  fi
fi
# The Quick start's first command installs the build row and then runs the
# minimal preset, which has no test step to check its row itself.
verdict accept "the minimal preset's configure finds only what the build row installs" '^0 failed$' \
  bash "$tests_dir/machinery/suite_packages.sh" minimal "$work/preset--"
finish
