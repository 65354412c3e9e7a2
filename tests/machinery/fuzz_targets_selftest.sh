#!/usr/bin/env bash
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# fuzz/targets_test.sh on a fixture: two fuzz_*.cpp with their seeds, built
# stand-ins and a hand-written ctest file. Complete, it passes; a source
# whose target was not built, built without LLVMFuzzerTestOneInput, without
# one of its tests, with its tests not labelled fuzz, or without seeds fails.
# Usage: fuzz_targets_selftest.sh CXX
set -u
# shellcheck source=tests/machinery/common.sh
. "$(dirname "$0")/common.sh"
cxx=$1
printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\nint main() {}\n' \
  >"$work/target.cpp"
printf 'int main() {}\n' >"$work/plain.cpp"
"$cxx" -o "$work/target" "$work/target.cpp" && "$cxx" -o "$work/plain" "$work/plain.cpp" || die "the stand-in targets"

# fixture NAME FAULT: a source, binary and build directory under $work/NAME
# for targets a and b, b with FAULT (none, unbuilt, plain, no-corpus-test,
# unlabelled, no-seeds).
fixture() {
  local dir=$work/fixtures/$1 fault=$2 target
  mkdir -p "$dir/src" "$dir/bin" "$dir/build"
  for target in a b; do
    : >"$dir/src/fuzz_$target.cpp"
    mkdir -p "$dir/src/corpus/$target"
    [[ $target == b && $fault == no-seeds ]] || echo seed >"$dir/src/corpus/$target/seed"
    [[ $target == b && $fault == unbuilt ]] || cp "$work/target" "$dir/bin/fuzz_$target"
    [[ $target == b && $fault == plain ]] && cp "$work/plain" "$dir/bin/fuzz_$target"
    for test in "fuzz_${target}_corpus" "fuzz_$target"; do
      [[ $target == b && $fault == no-corpus-test && $test == *_corpus ]] && continue
      echo "add_test($test \"true\")"
      [[ $target == b && $fault == unlabelled ]] || echo "set_tests_properties($test PROPERTIES LABELS \"fuzz\")"
    done >>"$dir/build/CTestTestfile.cmake"
  done
}
targets() {
  local dir=$work/fixtures/$1
  bash "$tests_dir/../fuzz/targets_test.sh" "$dir/src" "$dir/bin" "$dir/build"
}
# Each case: accept or reject, b's fault, the line wanted (~ for a space).
while read -r want fault line; do
  fixture "$fault" "$fault"
  verdict "$want" "fuzz_b $fault" "${line//\~/ }" targets "$fault"
done <<'CASES'
accept none ^0~failed$
reject unbuilt ^FAIL~fuzz_b:~no~fuzz~target
reject plain ^FAIL~fuzz_b:~no~fuzz~target
reject no-corpus-test ^FAIL~fuzz_b:~no~fuzz~test~fuzz_b_corpus$
reject unlabelled ^FAIL~fuzz_b:~no~fuzz~test~fuzz_b$
reject no-seeds ^FAIL~fuzz_b:~no~seeds~in~corpus/b$
CASES
mkdir -p "$work/fixtures/empty/src" "$work/fixtures/empty/build"
: >"$work/fixtures/empty/build/CTestTestfile.cmake"
verdict reject "no fuzz_*.cpp at all" '^FAIL no fuzz_\*.cpp' targets empty
finish
