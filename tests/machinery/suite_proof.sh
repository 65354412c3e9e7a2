#!/usr/bin/env bash
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# A suite shows, from what it built and runs, what its name promises: the
# promises of its row of suite_promises.tsv (which holds a row for every
# suite of tests/suites.tsv, and holds at least what the options of the
# suite's configure preset promise), each proved on what this build made: the
# compiler, C++ library and target suite_probe was compiled for; a fixture
# with a warning that must fail to build; fixtures with an uninitialised
# read and a leak that the suite's memcheck command must fail; a leak that
# LeakSanitizer, and a race that ThreadSanitizer, must fail in the suite's
# environment; the sink sink_probe sees in the built library; a file
# planted among each fuzz target's regressions that its corpus test must
# replay. And in every build, no test filter drops a test or a GoogleTest
# case without a filter: row of suite_manifest.tsv saying why: the test
# preset's filter (what the build registers against what the suite runs),
# a --gtest_filter or GTEST_FILTER other than a discovered case's own, a
# disabled test, a case a test binary lists that no test runs, and (in the
# native suite, for the tree) a ctest call that excludes tests.
# Usage: suite_proof.sh SOURCE_DIR BUILD_DIR SUITE|plain [KEY=VALUE...]
#   keys: probe, sink_probe, uninitialised, leak, race (built files),
#   warning_target (a target of BUILD_DIR), emulator (words). Needs bash,
#   cmake and ctest; what each promise runs (valgrind for memcheck).
# Needs: cmake ctest
set -u
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/../lib.sh"
[[ $# -ge 3 ]] || { echo "usage: suite_proof.sh SOURCE_DIR BUILD_DIR SUITE|plain [KEY=VALUE...]" >&2 && exit 2; }
source_dir=$1 build=$2 suite=$3
shift 3
probe='' sink_probe='' uninitialised='' leak='' race='' warning_target='' emulator=''
for setting in "$@"; do
  case ${setting%%=*} in
    probe | sink_probe | uninitialised | leak | race | warning_target | emulator)
      printf -v "${setting%%=*}" %s "${setting#*=}" ;;
    *) die "suite_proof.sh: unknown setting $setting" ;;
  esac
done
work=
scratch_dir work
us=$'\x1f' rs=$'\x1e'
# shellcheck disable=SC2206  # the emulator is words
runner=($emulator)

# The table: a row for every suite, each promise a known word.
table=$source_dir/tests/machinery/suite_promises.tsv
[[ -r $table ]] || die "no $table"
suites=$(bash "$source_dir/tests/packages.sh" --suites) || die "tests/packages.sh --suites"
known='^(compiler=(gcc|clang)|stdlib=(libstdc\+\+|libc\+\+)|arch=(host|arm|s390x)|werror|memcheck|lsan|tsan|sink=(none|stderr|android)|fuzz-regressions|script|untested)$'
promises=
for each in $suites; do
  row=$(awk -F'\t' -v s="$each" '!/^#/ && $1 == s { print $2 }' "$table")
  if [[ -z $row ]]; then
    fail "$each, a suite of tests/suites.tsv, has no row of what its name promises in $table"
    continue
  fi
  for word in $row; do
    [[ $word =~ $known ]] || fail "$table: $each promises '$word', which suite_proof.sh cannot show"
  done
  [[ $each == "$suite" ]] && promises=$row
done
while IFS=$'\t' read -r name _; do
  [[ -z $name || $name == \#* ]] && continue
  grep -Fxq -- "$name" <<<"$suites" || fail "$table has a row for $name, which is no suite of tests/suites.tsv"
done <"$table"

# The presets' options against the rows: each option of a suite's configure
# preset (inherited ones too) either makes a promise its row must hold, or
# is held by another check (named below); an option neither knows fails, so
# a preset cannot gain a flag, nor a row lose a promise, unseen.
is_on() { [[ ${1^^} =~ ^(ON|TRUE|YES|1)$ ]]; }
# implied NAME VALUE: the promises an option makes, one word a line; fails
# for an option or value no case here knows.
implied() {
  local flag sanitizer sanitizers
  case $1 in
    # No tests: nothing runs a proof, so its other options promise nothing.
    ZELUTILS_BUILD_TESTS) is_on "$2" || echo untested ;;
    ZELUTILS_WERROR) ! is_on "$2" || echo werror ;;
    ZELUTILS_MEMCHECK) ! is_on "$2" || echo memcheck ;;
    ZELUTILS_LOG_SINK) echo "sink=$2" ;;
    ZELUTILS_BUILD_FUZZERS) ! is_on "$2" || echo fuzz-regressions ;;
    ZELUTILS_EXPECT_LIBCXX) ! is_on "$2" || echo stdlib=libc++ ;;
    ZELUTILS_EXPECT_THUMB2) ! is_on "$2" || echo arch=arm ;;
    CMAKE_CXX_COMPILER)
      case ${2##*/} in
        clang++*) echo compiler=clang ;;
        g++* | *-g++*) echo compiler=gcc ;;
        *) return 1 ;;
      esac ;;
    CMAKE_CXX_FLAGS)
      for flag in $2; do
        case $flag in
          -fsanitize=*)
            IFS=, read -r -a sanitizers <<<"${flag#-fsanitize=}"
            for sanitizer in "${sanitizers[@]}"; do
              case $sanitizer in
                # AddressSanitizer brings LeakSanitizer, which must catch a leak.
                address) echo lsan ;;
                thread) echo tsan ;;
                fuzzer | fuzzer-no-link) echo fuzz-regressions ;;
                # elf_test holds the built files to carry them
                # (ZELUTILS_EXPECT_SANITIZERS).
                undefined | enum) ;;
                *) return 1 ;;
              esac
            done ;;
          -fno-sanitize-recover=all | -fno-omit-frame-pointer) ;;
          *) return 1 ;;
        esac
      done ;;
    toolchainFile)
      case ${2##*/} in
        arm-linux-gnueabihf.cmake) echo compiler=gcc arch=arm ;;
        s390x-linux-gnu.cmake) echo compiler=gcc arch=s390x ;;
        clang-libcxx.cmake) echo compiler=clang stdlib=libc++ ;;
        armv7-thumb2-libcxx.cmake) echo compiler=clang stdlib=libc++ arch=arm ;;
        *) return 1 ;;
      esac ;;
    # Held elsewhere: the build type and the suite's name are no promise;
    # require_all_under_ci holds ZELUTILS_REQUIRE_ALL; the manifest's rows
    # what the benchmark, self-test, source and ABI switches add; elf_test
    # the RTTI and sanitizer expectations; the ABI check its baseline; where
    # GoogleTest and libc++ come from decides no promise.
    CMAKE_BUILD_TYPE | ZELUTILS_SUITE | ZELUTILS_REQUIRE_ALL | ZELUTILS_BUILD_BENCH | ZELUTILS_SELFTEST | \
      ZELUTILS_SOURCE_CHECKS | ZELUTILS_ABI_CHECK | ZELUTILS_ABI_BASELINE | ZELUTILS_NO_RTTI | \
      ZELUTILS_EXPECT_NO_RTTI | ZELUTILS_EXPECT_SANITIZERS | ZELUTILS_GTEST_SOURCE_DIR | ZELUTILS_LIBCXX_ROOT) ;;
    *) return 1 ;;
  esac
}
presets=$source_dir/CMakePresets.json
if [[ -r $presets ]]; then
  cmake -DPRESETS="$presets" -DOUT="$work/options" -P "$(dirname "$0")/preset_options.cmake" ||
    die "preset_options.cmake on $presets"
  for each in $suites; do
    awk -F'\t' -v s="$each" '$1 == s' "$work/options" >"$work/options.suite"
    [[ -s $work/options.suite ]] || continue
    row=" $(awk -F'\t' -v s="$each" '!/^#/ && $1 == s { print $2 }' "$table") "
    # Each promise with the option that makes it: WORD<TAB>NAME=VALUE.
    : >"$work/implied"
    while IFS=$'\t' read -r _ name value; do
      if words=$(implied "$name" "$value"); then
        for word in $words; do printf '%s\t%s=%s\n' "$word" "$name" "$value"; done >>"$work/implied"
      else
        fail "CMakePresets.json: $each sets $name=$value, which suite_proof.sh neither proves nor knows to be held elsewhere"
      fi
    done <"$work/options.suite"
    grep -q $'^untested\t' "$work/implied" && grep $'^untested\t' "$work/implied" >"$work/implied.only" &&
      mv "$work/implied.only" "$work/implied"
    for word in $(cut -f1 "$work/implied" | sort -u); do
      [[ $row == *" $word "* ]] && continue
      fail "$table: $each's row lacks $word, which its preset promises ($(awk -F'\t' -v w="$word" '$1 == w { print $2 }' "$work/implied" | tr '\n' ' ' | sed 's/ $//'))"
    done
  done
fi

# The tests: those the build registers, and those the suite runs (its test
# preset, with its filter, when this is the preset's build).
lines() { # OUT CTEST_ARGS...: the tests as lines of NAME, words, environment, disabled
  local out=$1
  shift
  (cd "$source_dir" && ctest "$@" -N --show-only=json-v1) >"$work/json" 2>"$work/json.err" ||
    die "ctest $* -N: $(cat "$work/json.err")"
  cmake -DJSON="$work/json" -DOUT="$out" -P "$(dirname "$0")/ctest_lines.cmake" || die "ctest_lines.cmake"
}
lines "$work/registered" --test-dir "$build"
if [[ $suite != plain && $(cd "$build" && pwd) == "$(cd "$source_dir" && pwd)/build/$suite" ]]; then
  lines "$work/run" --preset "$suite"
else
  cp "$work/registered" "$work/run"
fi
cut -d "$rs" -f1 "$work/run" | sort >"$work/run.names"

# The filter: rows that leave a test out of this build, as globs of test
# names (the configure writes which rows do).
filters=()
while read -r row; do
  [[ $row == filter:* ]] && filters+=("${row#filter:}")
done <"$build/suite_manifest/excluded.txt"
reasoned() { # NAME: a filter: row lets this build drop it
  local glob
  # shellcheck disable=SC2053  # the row is a glob
  for glob in "${filters[@]}"; do [[ $1 == $glob ]] && return 0; done
  return 1
}

# run_program WHAT COMMAND...: COMMAND's output in $work/out, its status returned.
run_program() {
  shift
  "$@" >"$work/out" 2>&1
}
output() { head -c 2000 "$work/out" | sed 's/^/    /'; }
# must_fail WHAT PATTERN COMMAND...: COMMAND fails, printing PATTERN.
must_fail() {
  local what=$1 pattern=$2
  shift 2
  if run_program "$what" "$@"; then
    fail "$suite: $what: exits 0"
    output
  elif ! grep -Eq -- "$pattern" "$work/out"; then
    fail "$suite: $what: fails, but without a line matching '$pattern'"
    output
  else
    ok "$suite: $what"
  fi
}
must_pass() {
  local what=$1
  shift
  if run_program "$what" "$@"; then ok "$suite: $what"; else fail "$suite: $what: exits $?" && output; fi
}
need() { [[ -n ${!1} ]] || die "$suite promises $2, but suite_proof.sh was given no $1="; }

probed=
probe_says() { # KEY: the value suite_probe prints for it
  if [[ -z $probed ]]; then
    need probe "what its compiler made"
    probed=$("${runner[@]}" "$probe") || die "suite_probe $probe exits $?"
  fi
  sed -n "s/^$1=//p" <<<"$probed"
}

if [[ $suite == plain ]]; then
  ok "a build outside the presets: no name to prove, only its filters"
elif ! grep -Fxq -- "$suite" <<<"$suites"; then
  # The default preset, say: no suite of tests/suites.tsv, so no name.
  ok "$suite is no suite of tests/suites.tsv: no name to prove, only its filters"
elif [[ -z $promises ]]; then
  die "$suite: no row in $table"
fi
for promise in $promises; do
  case $promise in
    script | untested)
      fail "$suite is a CMake build with tests, but its row says $promise" ;;
    compiler=* | stdlib=* | arch=*)
      key=${promise%%=*} want=${promise#*=}
      if [[ $promise == arch=host ]]; then
        want=$(uname -m)
        [[ $want == armv* ]] && want=arm
      fi
      got=$(probe_says "$key")
      if [[ $got == "$want" ]]; then
        ok "$suite: $key=$want, as suite_probe compiled in it says"
      else
        fail "$suite promises $promise, but suite_probe compiled in it says $key=$got"
      fi ;;
    werror)
      need warning_target "a warning fixture"
      must_fail "a fixture with a warning does not build (ZELUTILS_WERROR)" 'unused variable.*-Werror' \
        cmake --build "$build" --target "$warning_target" ;;
    memcheck)
      need uninitialised "an uninitialised read"
      need leak "a leak"
      grep '^memcheck_' "$work/run" | cut -d "$rs" -f2 | while IFS= read -r words; do
        IFS=$us read -r -a command <<<"$words"
        prefix=("${command[0]}")
        for word in "${command[@]:1}"; do [[ $word == -* ]] || break && prefix+=("$word"); done
        printf '%s\n' "${prefix[*]}"
      done | sort -u >"$work/memcheck"
      if [[ ! -s $work/memcheck ]]; then
        fail "$suite promises memcheck, but runs no memcheck_* test"
      elif [[ $(wc -l <"$work/memcheck") != 1 ]]; then
        fail "$suite's memcheck tests do not share one command:"
        sed 's/^/    /' "$work/memcheck"
      else
        read -r -a memcheck <"$work/memcheck"
        must_fail "memcheck ($(basename "${memcheck[0]}")) fails an uninitialised read" 'uninitialised' \
          "${runner[@]}" "${memcheck[@]}" "$uninitialised"
        must_fail "memcheck fails a leak" 'definitely lost' "${runner[@]}" "${memcheck[@]}" "$leak"
        need probe "a clean program"
        must_pass "memcheck passes a clean program (suite_probe)" "${runner[@]}" "${memcheck[@]}" "$probe"
      fi ;;
    lsan)
      need leak "a leak"
      must_fail "LeakSanitizer fails a leak, in the suite's environment" 'LeakSanitizer' "${runner[@]}" "$leak"
      need probe "a clean program"
      must_pass "a clean program (suite_probe) passes in the suite's environment" "${runner[@]}" "$probe" ;;
    tsan)
      need race "a race"
      must_fail "ThreadSanitizer fails a race, in the suite's environment" 'ThreadSanitizer: data race' \
        "${runner[@]}" "$race" ;;
    sink=*)
      need sink_probe "a sink"
      want=${promise#sink=}
      "${runner[@]}" "$sink_probe" >/dev/null 2>"$work/sink" || fail "$suite: sink_probe exits $?"
      if [[ ! -s $work/sink ]]; then
        got=none
      elif ! grep -Evq '^zelutils: ' "$work/sink"; then
        got=stderr
      elif ! grep -Evq '^ZelUtils W ' "$work/sink"; then
        got=android
      else
        got="unknown ($(head -n 1 "$work/sink"))"
      fi
      if [[ $got == "$want" ]]; then
        ok "$suite: the built library's sink is $want, as sink_probe sees it"
      else
        fail "$suite promises sink=$want, but sink_probe on the built library sees $got"
      fi ;;
    fuzz-regressions)
      found=0
      for source in "$source_dir"/fuzz/fuzz_*.cpp; do
        [[ -e $source ]] || break
        found=1
        name=$(basename "$source" .cpp) target=${name#fuzz_}
        regressions=$source_dir/fuzz/regressions/$target
        words=$(awk -F "$rs" -v t="${name}_corpus" '$1 == t { print $2 }' "$work/run")
        if [[ -z $words ]]; then
          fail "$suite: no test ${name}_corpus runs, to replay fuzz/regressions/$target"
          continue
        fi
        IFS=$us read -r -a command <<<"$words"
        planted=$work/regressions-$target
        mkdir -p "$planted"
        [[ -d $regressions ]] && cp -a "$regressions/." "$planted/"
        printf 'planted' >"$planted/planted-by-suite-proof"
        # libFuzzer leaves out hidden files (.gitkeep).
        count=$(find "$planted" -type f ! -name '.*' | wc -l)
        replaced=() seen=0
        for word in "${command[@]}"; do
          if [[ $word == "$regressions" || $word == "$regressions/" ]]; then
            replaced+=("$planted") seen=1
          else
            replaced+=("$word")
          fi
        done
        if [[ $seen == 0 ]]; then
          fail "$suite: ${name}_corpus does not replay fuzz/regressions/$target (its command: ${command[*]})"
          continue
        fi
        if "${replaced[@]}" >"$work/out" 2>&1 && grep -Eq "^INFO: +$count files found in $planted\$" "$work/out"; then
          ok "$suite: ${name}_corpus replays a file planted among fuzz/regressions/$target ($count files)"
        else
          fail "$suite: ${name}_corpus, given fuzz/regressions/$target with a planted file, does not show $count files replayed from it:"
          output
        fi
      done
      [[ $found == 1 ]] || fail "$suite promises fuzz-regressions, but $source_dir/fuzz has no fuzz_*.cpp" ;;
  esac
done

# The filters. What the build registers but the suite does not run.
cut -d "$rs" -f1 "$work/registered" | sort | comm -23 - "$work/run.names" >"$work/dropped"
dropped=0
while read -r name; do
  reasoned "$name" && continue
  fail "$suite's test preset filters out $name with no filter: row of suite_manifest.tsv giving the reason"
  dropped=$((dropped + 1))
done <"$work/dropped"
[[ $dropped == 0 ]] && ok "$suite: every test the build registers runs ($(wc -l <"$work/dropped") left out for a reason)"
# A test's own filter: a --gtest_filter other than its name, GTEST_FILTER, DISABLED.
: >"$work/binaries"
while IFS=$rs read -r name words environment disabled; do
  IFS=$us read -r -a command <<<"$words"
  # The binary is the word before its first GoogleTest option (an
  # emulator's words may come first).
  own=0 binary=
  for i in "${!command[@]}"; do
    word=${command[i]}
    [[ $word == --gtest_* && -z $binary && $i -gt 0 ]] && binary=${command[i - 1]}
    [[ $word == --gtest_filter=* ]] || continue
    if [[ ${word#--gtest_filter=} == "$name" ]]; then
      own=1
    elif ! reasoned "$name"; then
      fail "$name runs with $word, which drops cases, with no filter: row of suite_manifest.tsv giving the reason"
    fi
  done
  [[ $own == 1 ]] && printf '%s\n' "$binary" >>"$work/binaries"
  IFS=$us read -r -a entries <<<"$environment"
  for entry in "${entries[@]}"; do
    [[ $entry == GTEST_FILTER=* ]] && ! reasoned "$name" &&
      fail "$name runs with $entry, which drops cases, with no filter: row of suite_manifest.tsv giving the reason"
  done
  [[ $disabled == disabled ]] && ! reasoned "$name" &&
    fail "$name is disabled, with no filter: row of suite_manifest.tsv giving the reason"
done <"$work/run"
[[ -z ${GTEST_FILTER:-} ]] || fail "$suite runs its tests with GTEST_FILTER=$GTEST_FILTER in the environment"
# Every case each GoogleTest binary lists is a test the suite runs.
sort -u "$work/binaries" >"$work/binaries.sorted"
while read -r binary; do
  "${runner[@]}" "$binary" --gtest_list_tests >"$work/cases" 2>&1 || {
    fail "$binary --gtest_list_tests exits $?" && continue
  }
  awk '/^[^ ]/ { sub(/ .*/, ""); group = $0; next } /^  [^ ]/ { sub(/^  /, ""); sub(/ .*/, ""); print group $0 }' \
    "$work/cases" >"$work/case.names"
  missing=0
  while read -r case; do
    grep -Fxq -- "$case" "$work/run.names" || reasoned "$case" || {
      fail "$(basename "$binary") lists $case, which no test of $suite runs (no filter: row gives a reason)"
      missing=$((missing + 1))
    }
  done <"$work/case.names"
  [[ $missing == 0 ]] && ok "$suite: every one of $(wc -l <"$work/case.names") cases of $(basename "$binary") runs as a test"
done <"$work/binaries.sorted"
# The tree's ctest calls that exclude tests, each with its reason (once,
# in the suite that checks the tree).
if [[ $suite == native ]]; then
  grep -rnE --include='*.sh' --include=run --include=rules --include='CMakeLists.txt' --include='*.cmake' \
    'ctest\b.*( -E | -LE |--exclude-regex|--label-exclude|--exclude-from-file)' \
    "$source_dir/tests" "$source_dir/.ci" "$source_dir/debian" "$source_dir/CMakeLists.txt" 2>/dev/null |
    grep -v "^$source_dir/tests/machinery/suite_proof" >"$work/excluding" || true
  while IFS=: read -r file line _; do
    reasoned "${file#"$source_dir"/}" ||
      fail "${file#"$source_dir"/}:$line: a ctest call that excludes tests, with no filter: row giving the reason"
  done <"$work/excluding"
fi
finish
