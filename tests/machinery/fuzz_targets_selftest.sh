#!/usr/bin/env bash
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# fuzz/targets_test.sh on a fixture: two fuzz_*.cpp with their seeds, built
# stand-ins and a hand-written ctest file. Complete, it passes; a source
# whose target was not built, built without LLVMFuzzerTestOneInput, without
# one of its tests, with its tests not labelled fuzz, without seeds, or
# linked with libFuzzer but without coverage counters of its own, or left
# out of fuzz_instrumented's files fails; so does a library without them,
# and a target without a plant, its plant's test or its budget test. Then
# fuzz/plant_test.sh on stand-ins.
# Usage: fuzz_targets_selftest.sh CXX   (needs CXX and readelf)
# Needs: readelf ctest
set -u
# shellcheck source=tests/machinery/common.sh
. "$(dirname "$0")/common.sh"
cxx=$1
# A target as clang's -fsanitize=fuzzer makes it: the entry point and the
# counters' section; uncovered, only the entry point (libFuzzer's runtime
# comes either way).
counters='__attribute__((used, section("__sancov_cntrs"))) unsigned char counters[8];'
entry='extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }'
printf '%s\n%s\nint main() {}\n' "$entry" "$counters" >"$work/target.cpp"
printf '%s\nint main() {}\n' "$entry" >"$work/uncovered.cpp"
printf 'int main() {}\n' >"$work/plain.cpp"
printf '%s\nint f() { return 0; }\n' "$counters" >"$work/library.cpp"
printf 'int f() { return 0; }\n' >"$work/uncovered-library.cpp"
for stand_in in target uncovered plain; do
  "$cxx" -o "$work/$stand_in" "$work/$stand_in.cpp" || die "the stand-in $stand_in"
done
for stand_in in library uncovered-library; do
  "$cxx" -shared -fPIC -o "$work/lib$stand_in.so" "$work/$stand_in.cpp" || die "the stand-in $stand_in"
done

# fixture NAME FAULT: a source, binary and build directory under $work/NAME
# for targets a and b, b with FAULT (none, unbuilt, plain, uncovered,
# no-corpus-test, unlabelled, no-seeds, uninstrumented, no-budget-test,
# no-plant, untested-plant).
fixture() {
  local dir=$work/fixtures/$1 fault=$2 target
  mkdir -p "$dir/src" "$dir/bin" "$dir/build"
  local listed=("$dir/bin/fuzz_a")
  [[ $fault == uninstrumented ]] || listed+=("$dir/bin/fuzz_b")
  for target in a b; do
    : >"$dir/src/fuzz_$target.cpp"
    mkdir -p "$dir/src/corpus/$target"
    [[ $target == b && $fault == no-seeds ]] || echo seed >"$dir/src/corpus/$target/seed"
    mkdir -p "$dir/src/plants/$target"
    [[ $target == b && $fault == no-plant ]] || : >"$dir/src/plants/$target/fault.cmake"
    [[ $target == b && $fault == unbuilt ]] || cp "$work/target" "$dir/bin/fuzz_$target"
    [[ $target == b && $fault == plain ]] && cp "$work/plain" "$dir/bin/fuzz_$target"
    [[ $target == b && $fault == uncovered ]] && cp "$work/uncovered" "$dir/bin/fuzz_$target"
    for test in "fuzz_${target}_corpus" "fuzz_$target" "fuzz_${target}_budget" "fuzz_${target}_plant_fault"; do
      [[ $target == b && $fault == no-corpus-test && $test == *_corpus ]] && continue
      [[ $target == b && $fault == no-budget-test && $test == *_budget ]] && continue
      [[ $target == b && $fault == untested-plant && $test == *_plant_fault ]] && continue
      echo "add_test($test \"true\")"
      [[ $target == b && $fault == unlabelled ]] || echo "set_tests_properties($test PROPERTIES LABELS \"fuzz\")"
    done >>"$dir/build/CTestTestfile.cmake"
  done
  printf 'add_test(fuzz_instrumented "true"%s)\n' "$(printf ' "%s"' "${listed[@]}")" >>"$dir/build/CTestTestfile.cmake"
}
targets() {
  local dir=$work/fixtures/$1
  bash "$tests_dir/../fuzz/targets_test.sh" "$dir/src" "$dir/bin" "$dir/build" "$work/lib${2:-library}.so"
}
# Each case: accept or reject, b's fault, the line wanted (~ for a space).
while read -r want fault line; do
  fixture "$fault" "$fault"
  verdict "$want" "fuzz_b $fault" "${line//\~/ }" targets "$fault"
done <<'CASES'
accept none ^0~failed$
reject unbuilt ^FAIL~fuzz_b:~no~fuzz~target
reject plain ^FAIL~fuzz_b:~no~fuzz~target
reject uncovered ^FAIL~fuzz_b:~no~coverage~counters
reject no-corpus-test ^FAIL~fuzz_b:~no~fuzz~test~fuzz_b_corpus$
reject unlabelled ^FAIL~fuzz_b:~no~fuzz~test~fuzz_b$
reject no-seeds ^FAIL~fuzz_b:~no~seeds~in~corpus/b$
reject no-budget-test ^FAIL~fuzz_b:~no~fuzz~test~fuzz_b_budget$
reject no-plant ^FAIL~fuzz_b:~no~plant~in~plants/b/
reject untested-plant ^FAIL~fuzz_b:~no~fuzz~test~fuzz_b_plant_fault~for~its~plant
reject uninstrumented ^FAIL~fuzz_b:~.*/fuzz_b~is~not~among~the~files~fuzz_instrumented~checks
CASES
mkdir -p "$work/fixtures/empty/src" "$work/fixtures/empty/build"
: >"$work/fixtures/empty/build/CTestTestfile.cmake"
verdict reject "no fuzz_*.cpp at all" '^FAIL no fuzz_\*.cpp' targets empty
verdict reject "a library without coverage counters" '^FAIL libuncovered-library.so: no coverage counters' \
  targets none uncovered-library

# fuzz/plant_test.sh on stand-ins that answer as libFuzzer does: REPORT on
# the output and a crash- file under -artifact_prefix with status 77, or
# "Done" and 0 (REPORT none). A plant is found only by a report that
# matches its pattern: not by a pass, a timeout or another check's report.
stand_in() { # NAME REPORT [ARTIFACT]
  printf '#!/usr/bin/env bash\nfor a; do [[ $a == -artifact_prefix=* ]] && p=${a#*=}; done\n' >"$work/$1"
  if [[ $2 == none ]]; then
    printf 'echo "Done 9 runs"; echo "stat::number_of_executed_units: 9"\n' >>"$work/$1"
  else
    printf 'echo "%s"; : >"${p}%s-1"; exit 77\n' "$2" "${3:-crash}" >>"$work/$1"
  fi
  chmod +x "$work/$1"
}
stand_in finder "fuzz.cpp:1: check failed: wanted"
stand_in other "fuzz.cpp:2: check failed: another"
stand_in timeout "==1== ERROR: libFuzzer: timeout after 10 seconds" timeout
stand_in passer none
plants() { bash "$tests_dir/../fuzz/plant_test.sh" "$@"; }
mkdir -p "$work/seeds"
verdict accept "a plant found by its report" '^ok   finder: found' plants finds 'check failed: wanted' 9 1 "$work/finder" "$work/seeds"
verdict reject "a plant not found" '^FAIL passer: did not find' plants finds 'check failed: wanted' 9 1 "$work/passer" "$work/seeds"
verdict reject "a plant found by another check" '^FAIL other: did not find' plants finds 'check failed: wanted' 9 1 "$work/other" "$work/seeds"
verdict reject "a timeout for a finding" '^FAIL timeout: did not find' plants finds 'timeout|check' 9 1 "$work/timeout" "$work/seeds"
verdict accept "an unplanted target passing its budget" '^ok   passer: 9 runs' plants passes 9 1 "$work/passer" "$work/seeds"
verdict reject "an unplanted target finding something" '^FAIL finder: did not pass' plants passes 9 1 "$work/finder" "$work/seeds"
verdict reject "a budget cut short" '^FAIL passer: did not pass' plants passes 10 1 "$work/passer" "$work/seeds"
verdict reject "a plant that could not be made" '^FAIL plants/b/x.cmake stale' plants stale "plants/b/x.cmake stale"
finish
