#!/usr/bin/env bash
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# machinery/suite_proof.sh on fixture trees and builds, each promise shown
# both ways on programs compiled here: suite_probe from g++ (or CXX) is
# refused as clang, libc++ or ARM; a fixture with a warning built without
# -Werror, memcheck without --error-exitcode or with no memcheck test, a
# leak without AddressSanitizer or with detect_leaks=0, a race without
# ThreadSanitizer, a sink other than promised, a corpus test that does not
# replay its regressions or replays only its seeds, are each refused; so
# are a suite without a row, a row of no suite, a promise it cannot show,
# and each kind of filter without a filter: row (the test preset's, a
# --gtest_filter, GTEST_FILTER, a disabled test, a case no test runs, a
# ctest -E in the tree), which a row makes pass; and each promise a preset's
# option makes, missing from its row, and an option it does not know.
# Usage: suite_proof_selftest.sh CXX   (needs CXX, cmake, ninja; valgrind
#   for the memcheck cases, which skip without it)
# Needs: cmake ctest ninja valgrind
set -u
# shellcheck source=tests/machinery/common.sh
. "$(dirname "$0")/common.sh"
cxx=$1
machinery=$tests_dir/machinery
proof=$machinery/suite_proof.sh
fixtures=$machinery/suite_fixtures

# Programs, compiled here.
"$cxx" -o "$work/probe" "$machinery/suite_probe.cpp" || die "compiling suite_probe.cpp with $cxx"
for fixture in uninitialised leak; do
  "$cxx" -g -O1 -o "$work/$fixture" "$fixtures/$fixture.cpp" || die "compiling $fixture.cpp"
done
"$cxx" -g -fsanitize=address -o "$work/leak-asan" "$fixtures/leak.cpp" || die "compiling leak.cpp with ASan"
"$cxx" -g -O1 -pthread -o "$work/race" "$fixtures/race.cpp" || die "compiling race.cpp"
"$cxx" -g -O1 -pthread -fsanitize=thread -o "$work/race-tsan" "$fixtures/race.cpp" || die "compiling race.cpp with TSan"
# Stand-ins: a sink probe for each sink, a libFuzzer that says what it read
# of each folder (as libFuzzer does) or only of its first, a GoogleTest
# binary listing two cases.
printf '#!/bin/bash\n' >"$work/sink-none"
printf '#!/bin/bash\necho "zelutils: x" >&2\n' >"$work/sink-stderr"
printf '#!/bin/bash\necho "ZelUtils W 01-02 03:04:05  1  2 x" >&2\n' >"$work/sink-android"
# shellcheck disable=SC2016  # the stand-ins' own expansions
printf '#!/bin/bash\nfor a; do [[ -d $a ]] && printf "INFO: %%8d files found in %%s\\n" "$(find "$a" -type f | wc -l)" "$a"; done; exit 0\n' >"$work/fuzzer"
# shellcheck disable=SC2016
printf '#!/bin/bash\nfor a; do [[ -d $a ]] && printf "INFO: %%8d files found in %%s\\n" "$(find "$a" -type f | wc -l)" "$a" && exit 0; done\n' >"$work/fuzzer-first"
printf '#!/bin/bash\nprintf "Unit.\\n  One\\n  Two  # GetParam() = 1\\n"\n' >"$work/gtest"
chmod +x "$work"/sink-* "$work"/fuzzer* "$work/gtest"

# The fixture tree: packages.sh and a suites table with one, two and native,
# a fuzz target a with a regression; its promise table is written per case.
src=$work/src
mkdir -p "$src/tests/machinery" "$src/fuzz/regressions/a" "$src/fuzz/corpus/a" "$src/.ci"
cp "$tests_dir/packages.sh" "$src/tests/"
printf 'build\tcmake\none\t\ntwo\t\nnative\t\n' >"$src/tests/suites.tsv"
: >"$src/fuzz/fuzz_a.cpp"
echo seed >"$src/fuzz/corpus/a/seed"
echo found >"$src/fuzz/regressions/a/found"
echo 'ctest --test-dir build' >"$src/.ci/run"
# promises ONE [NATIVE]: the table, with these promises for one (and native).
promises() {
  printf 'one\t%s\ntwo\tscript\nnative\t%s\n' "$1" "${2:-script}" >"$src/tests/machinery/suite_promises.tsv"
}
# build NAME TEST-LINES [FILTER-ROWS]: a build folder with that CTest file
# and the manifest's rows that leave tests out of it.
build() {
  mkdir -p "$work/$1/suite_manifest"
  printf '%s\n' "$2" >"$work/$1/CTestTestfile.cmake"
  printf '%s\n' "${3:-}" >"$work/$1/suite_manifest/excluded.txt"
}
plain='add_test(plain "true")'
build plain "$plain"
# proof SUITE BUILD SETTING...: suite_proof.sh on the fixture tree.
proof() {
  local suite=$1 dir=$2
  shift 2
  bash "$proof" "$src" "$work/$dir" "$suite" probe="$work/probe" "$@"
}

# The table.
promises "compiler=gcc"
verdict accept "a suite's promise its probe shows" '^0 failed$' proof one plain
printf 'one\tcompiler=gcc\nnative\tscript\n' >"$src/tests/machinery/suite_promises.tsv"
verdict reject "a suite without a row" '^FAIL two, a suite of tests/suites.tsv, has no row' proof one plain
promises "compiler=gcc"
printf 'gone\tscript\n' >>"$src/tests/machinery/suite_promises.tsv"
verdict reject "a row of no suite" '^FAIL .* has a row for gone, which is no suite' proof one plain
promises "compiler=gcc fast"
verdict reject "a promise it cannot show" "^FAIL .*: one promises 'fast', which suite_proof.sh cannot show" proof one plain
promises "compiler=gcc"
verdict accept "a preset that is no suite (default)" '^ok   default is no suite' proof default plain
promises "script"
verdict reject "a CMake build of a suite whose row says script" '^FAIL one is a CMake build with tests, but its row says script' \
  proof one plain

# The presets' options against the rows (two's preset; one is proved, and
# has no preset here): each promise an option makes, an inherited one too,
# dropped from the row alone is refused; an option or flag no case knows is
# refused; a preset's own value overrides its base's; a preset without
# tests promises only untested.
# presets TWO-PRESET-MEMBERS NATIVE-PRESET-MEMBERS: CMakePresets.json with a
# hidden base (ZELUTILS_WERROR on) that both inherit.
presets() {
  printf '%s\n' '{"version": 6, "configurePresets": [' \
    '{"name": "base", "hidden": true, "cacheVariables": {"ZELUTILS_WERROR": "ON", "CMAKE_BUILD_TYPE": "Debug"}},' \
    "{\"name\": \"two\", \"inherits\": [\"base\"], $1}," "{\"name\": \"native\", \"inherits\": \"base\", $2}]}" \
    >"$src/CMakePresets.json"
}
# rows TWO NATIVE: the table, one promising compiler=gcc.
rows() { printf 'one\tcompiler=gcc\ntwo\t%s\nnative\t%s\n' "$1" "$2" >"$src/tests/machinery/suite_promises.tsv"; }
two_options='"toolchainFile": "${sourceDir}/cmake/toolchains/s390x-linux-gnu.cmake",
  "cacheVariables": {"ZELUTILS_MEMCHECK": "ON", "ZELUTILS_LOG_SINK": {"type": "STRING", "value": "stderr"},
                     "CMAKE_CXX_FLAGS": "-fsanitize=thread -fno-omit-frame-pointer", "ZELUTILS_SELFTEST": true}'
native_options='"cacheVariables": {"CMAKE_CXX_COMPILER": "clang++", "CMAKE_CXX_FLAGS": "-fsanitize=address,undefined"}'
two_row="werror memcheck sink=stderr tsan compiler=gcc arch=s390x" native_row="werror compiler=clang lsan"
presets "$two_options" "$native_options"
rows "$two_row" "$native_row"
verdict accept "rows holding every promise their presets' options make" '^0 failed$' proof one plain
for word in $two_row; do
  rows "$(sed "s/\(^\| \)$word\( \|$\)/ /" <<<"$two_row")" "$native_row"
  verdict reject "two's row without $word, which its preset promises" "^FAIL .*: two's row lacks $word, which its preset promises \(.*=" \
    proof one plain
done
for word in $native_row; do
  rows "$two_row" "$(sed "s/\(^\| \)$word\( \|$\)/ /" <<<"$native_row")"
  verdict reject "native's row without $word, which its preset promises" "^FAIL .*: native's row lacks $word, which its preset promises" \
    proof one plain
done
rows "$two_row" "$native_row"
presets "$two_options" '"cacheVariables": {"ZELUTILS_NEW_SWITCH": "ON"}'
verdict reject "an option no case knows" '^FAIL CMakePresets.json: native sets ZELUTILS_NEW_SWITCH=ON, which suite_proof.sh neither proves' \
  proof one plain
presets "$two_options" '"cacheVariables": {"CMAKE_CXX_FLAGS": "-fsanitize=memory"}'
verdict reject "a sanitizer no case knows" '^FAIL CMakePresets.json: native sets CMAKE_CXX_FLAGS=-fsanitize=memory, which' \
  proof one plain
presets "$two_options" '"cacheVariables": {"ZELUTILS_WERROR": "OFF"}'
rows "$two_row" "compiler=gcc"
verdict accept "a preset's own ZELUTILS_WERROR=OFF overrides its base's" '^0 failed$' proof one plain
presets "$two_options" '"cacheVariables": {"ZELUTILS_BUILD_TESTS": "OFF"}'
rows "$two_row" "untested"
verdict accept "a preset without tests: only untested, its base's werror aside" '^0 failed$' proof one plain
rows "$two_row" "werror"
verdict reject "a preset without tests whose row does not say untested" "^FAIL .*: native's row lacks untested" proof one plain
rm "$src/CMakePresets.json"

# What the compiler made: the probe compiled here.
probed=$("$work/probe")
promises "compiler=$(sed -n 's/^compiler=//p' <<<"$probed") stdlib=$(sed -n 's/^stdlib=//p' <<<"$probed") arch=host"
verdict accept "the compiler, library and target the probe shows" '^0 failed$' proof one plain
for wrong in compiler=clang compiler=gcc stdlib=libc++ stdlib=libstdc++ arch=arm; do
  grep -qx "$wrong" <<<"$probed" && continue
  promises "$wrong"
  verdict reject "$wrong, from a probe that says otherwise" "^FAIL one promises ${wrong//+/\\+}, but suite_probe compiled in it says" \
    proof one plain
done

# Warnings as errors: a real build of the warning fixture, with and without -Werror.
for werror in on off; do
  mkdir -p "$work/project-$werror"
  cp "$fixtures/warning.cpp" "$work/project-$werror/"
  flag=$([[ $werror == on ]] && echo ' -Werror')
  printf 'cmake_minimum_required(VERSION 3.21)\nproject(p CXX)\nadd_executable(warned EXCLUDE_FROM_ALL warning.cpp)\ntarget_compile_options(warned PRIVATE -Wall%s)\n' \
    "$flag" >"$work/project-$werror/CMakeLists.txt"
  cmake -S "$work/project-$werror" -B "$work/werror-$werror" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" >/dev/null ||
    die "configuring the warning fixture"
  build "werror-$werror" "$plain"
done
promises "werror"
verdict accept "a fixture with a warning that fails with -Werror" '^0 failed$' proof one werror-on warning_target=warned
verdict reject "a fixture with a warning that builds without -Werror" '^FAIL one: a fixture with a warning does not build .*: exits 0' \
  proof one werror-off warning_target=warned

# Memcheck: the suite's memcheck command, as its tests give it.
if command -v valgrind >/dev/null; then
  valgrind=$(command -v valgrind)
  options='"--tool=memcheck" "--leak-check=full" "--errors-for-leak-kinds=definite"'
  build memcheck "add_test(memcheck_x \"$valgrind\" \"--error-exitcode=99\" $options \"/bin/true\")"
  build memcheck-no-exit-code "add_test(memcheck_x \"$valgrind\" $options \"/bin/true\")"
  build memcheck-none "$plain"
  build memcheck-two "add_test(memcheck_x \"$valgrind\" \"--error-exitcode=99\" $options \"/bin/true\")
add_test(memcheck_y \"$valgrind\" $options \"/bin/true\")"
  promises "memcheck"
  with_fixtures=(uninitialised="$work/uninitialised" leak="$work/leak")
  verdict accept "memcheck that fails an uninitialised read and a leak" '^0 failed$' proof one memcheck "${with_fixtures[@]}"
  verdict reject "memcheck without --error-exitcode" '^FAIL one: memcheck .* fails an uninitialised read: exits 0' \
    proof one memcheck-no-exit-code "${with_fixtures[@]}"
  verdict reject "no memcheck test" '^FAIL one promises memcheck, but runs no memcheck_\* test' \
    proof one memcheck-none "${with_fixtures[@]}"
  verdict reject "memcheck tests with different commands" "^FAIL one's memcheck tests do not share one command" \
    proof one memcheck-two "${with_fixtures[@]}"
else
  ok "skipped the memcheck cases: no valgrind"
fi

# LeakSanitizer and ThreadSanitizer, in the environment the proof runs in.
promises "lsan"
verdict accept "a leak that LeakSanitizer fails" '^0 failed$' env -u ASAN_OPTIONS bash "$proof" "$src" "$work/plain" one \
  probe="$work/probe" leak="$work/leak-asan"
verdict reject "LeakSanitizer off (detect_leaks=0)" '^FAIL one: LeakSanitizer fails a leak.*: exits 0' \
  env ASAN_OPTIONS=detect_leaks=0 bash "$proof" "$src" "$work/plain" one probe="$work/probe" leak="$work/leak-asan"
verdict reject "a leak built without AddressSanitizer" '^FAIL one: LeakSanitizer fails a leak.*: exits 0' \
  proof one plain leak="$work/leak"
promises "tsan"
verdict accept "a race that ThreadSanitizer fails" '^0 failed$' proof one plain race="$work/race-tsan"
verdict reject "a race built without ThreadSanitizer" '^FAIL one: ThreadSanitizer fails a race.*: exits 0' \
  proof one plain race="$work/race"

# The sink the library writes to.
for promised in none stderr android; do
  promises "sink=$promised"
  for seen in none stderr android; do
    if [[ $seen == "$promised" ]]; then
      verdict accept "sink=$promised, seen" '^0 failed$' proof one plain sink_probe="$work/sink-$seen"
    else
      verdict reject "sink=$promised, but $seen seen" "^FAIL one promises sink=$promised, but sink_probe on the built library sees $seen" \
        proof one plain sink_probe="$work/sink-$seen"
    fi
  done
done

# The fuzz regressions replayed.
seeds=$src/fuzz/corpus/a regressions=$src/fuzz/regressions/a
build fuzz "add_test(fuzz_a_corpus \"$work/fuzzer\" \"-runs=0\" \"$seeds\" \"$regressions\")"
build fuzz-seeds-only "add_test(fuzz_a_corpus \"$work/fuzzer\" \"-runs=0\" \"$seeds\")"
build fuzz-first-only "add_test(fuzz_a_corpus \"$work/fuzzer-first\" \"-runs=0\" \"$seeds\" \"$regressions\")"
build fuzz-none "$plain"
promises "fuzz-regressions"
verdict accept "a corpus test that replays its regressions" '^0 failed$' proof one fuzz
verdict reject "a corpus test without the regressions" '^FAIL one: fuzz_a_corpus does not replay fuzz/regressions/a' \
  proof one fuzz-seeds-only
verdict reject "a corpus test that reads only its seeds" '^FAIL one: fuzz_a_corpus, given fuzz/regressions/a with a planted file, does not show 2 files' \
  proof one fuzz-first-only
verdict reject "no corpus test" '^FAIL one: no test fuzz_a_corpus runs' proof one fuzz-none

# Filters, each refused without a row and passed with one.
promises "arch=host"
case_test='add_test(Unit.One "'$work/gtest'" "--gtest_filter=Unit.One")
add_test(Unit.Two "'$work/gtest'" "--gtest_filter=Unit.Two")'
build cases "$case_test"
# As a cross build registers them: the emulator's words first.
build cases-emulated 'add_test(Unit.One "env" "X=1" "'$work/gtest'" "--gtest_filter=Unit.One")
add_test(Unit.Two "env" "X=1" "'$work/gtest'" "--gtest_filter=Unit.Two")'
build case-unrun 'add_test(Unit.One "'$work/gtest'" "--gtest_filter=Unit.One")'
build case-unrun-reasoned 'add_test(Unit.One "'$work/gtest'" "--gtest_filter=Unit.One")' 'filter:Unit.Two'
build gtest-filter "$case_test"$'\nadd_test(some "'$work/gtest'" "--gtest_filter=-Unit.Two")'
build gtest-filter-reasoned "$case_test"$'\nadd_test(some "'$work/gtest'" "--gtest_filter=-Unit.Two")' 'filter:some'
build environment "$case_test"$'\nadd_test(some "true")\nset_tests_properties(some PROPERTIES ENVIRONMENT "GTEST_FILTER=-Unit.Two")'
build disabled "$plain"$'\nadd_test(off "true")\nset_tests_properties(off PROPERTIES DISABLED TRUE)'
verdict accept "every case a binary lists runs as a test" '^0 failed$' proof one cases
verdict accept "every case runs, the binary run through the emulator" '^ok   one: every one of 2 cases of gtest runs' \
  proof one cases-emulated emulator=env
verdict reject "a case no test runs" '^FAIL gtest lists Unit.Two, which no test of one runs' proof one case-unrun
verdict accept "a case no test runs, with a filter: row" '^0 failed$' proof one case-unrun-reasoned
verdict reject "a --gtest_filter that drops cases" '^FAIL some runs with --gtest_filter=-Unit.Two, which drops cases' \
  proof one gtest-filter
verdict accept "a --gtest_filter with a filter: row" '^0 failed$' proof one gtest-filter-reasoned
verdict reject "GTEST_FILTER in a test's environment" '^FAIL some runs with GTEST_FILTER=-Unit.Two' proof one environment
verdict reject "GTEST_FILTER in the suite's environment" '^FAIL one runs its tests with GTEST_FILTER' \
  env GTEST_FILTER=-Unit.Two bash "$proof" "$src" "$work/plain" one probe="$work/probe"
verdict reject "a disabled test" '^FAIL off is disabled' proof one disabled
# The test preset's filter: the preset's build, under SOURCE/build/SUITE.
printf '%s\n' '{"version": 6, "configurePresets": [{"name": "one", "binaryDir": "${sourceDir}/build/${presetName}"}],' \
  ' "testPresets": [{"name": "one", "configurePreset": "one", "filter": {"exclude": {"name": "^dropped$"}}}]}' \
  >"$src/CMakePresets.json"
mkdir -p "$src/build"
build preset "$plain"$'\nadd_test(dropped "true")'
mv "$work/preset" "$src/build/one"
verdict reject "a test the preset's filter drops" "^FAIL one's test preset filters out dropped with no filter: row" \
  bash "$proof" "$src" "$src/build/one" one probe="$work/probe"
echo 'filter:dropped' >"$src/build/one/suite_manifest/excluded.txt"
verdict accept "a test the preset's filter drops, with a filter: row" '^0 failed$' \
  bash "$proof" "$src" "$src/build/one" one probe="$work/probe"
# A ctest call in the tree that excludes tests (native checks the tree).
promises "arch=host" "arch=host"
verdict accept "the tree's ctest calls, none excluding" '^0 failed$' proof native plain
echo 'ctest --test-dir build -E slow' >"$src/.ci/run"
verdict reject "a ctest -E in the tree" '^FAIL .ci/run:1: a ctest call that excludes tests' proof native plain
build plain-reasoned "$plain" 'filter:.ci/run'
verdict accept "a ctest -E in the tree, with a filter: row" '^0 failed$' proof native plain-reasoned
finish
