#!/usr/bin/env bash
# Runs every test suite this machine can run and names each one it could not.
# Usage: tests/run_all.sh [SUITE...]   (default: all suites)
# With CI=true a skipped suite fails the run: CI installs everything first.
set -u
cd "$(dirname "$0")/.."
root=$PWD
log_dir=$root/build/logs
mkdir -p "$log_dir"

all_suites=(native clang minimal sink-stderr sink-android android-bp arm32 s390x asan tsan valgrind fuzz abi)
suites=("$@")
[[ ${#suites[@]} -gt 0 ]] || suites=("${all_suites[@]}")

have() { command -v "$1" >/dev/null 2>&1; }

# Whether clang++ can link a program with these -fsanitize= options.
clang_links() {
  have clang++ || return 1
  local out program='int main() { return 0; }'
  [[ $1 == fuzzer* ]] && program='extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }'
  out=$(mktemp)
  echo "$program" | clang++ -x c++ -fsanitize="$1" - -o "$out" >/dev/null 2>&1
  local status=$?
  rm -f "$out"
  return $status
}

cross_missing() {
  have "$1-g++" || echo "$1-g++ not found (Debian package g++-$1)"
  have "$2" || echo "$2 not found (Debian package qemu-user)"
  [[ -f /usr/src/googletest/CMakeLists.txt ]] || echo "GoogleTest sources not found (Debian package googletest)"
}

# Prints why the suite cannot run here, or nothing when it can.
missing() {
  case $1 in
    native | minimal | sink-stderr) have g++ || echo "g++ not found" ;;
    sink-android) [[ -f /usr/include/android/android/log.h ]] || echo "liblog not found (Debian package android-liblog-dev)" ;;
    android-bp)
      have bpfmt || echo "bpfmt not found (Debian package blueprint-tools)"
      have mini-soong || echo "mini-soong not found (Debian package mini-soong)"
      have dpkg-architecture || echo "dpkg-architecture not found (Debian package dpkg-dev)"
      ;;
    clang) have clang++ || echo "clang++ not found" ;;
    arm32) cross_missing arm-linux-gnueabihf qemu-arm ;;
    s390x) cross_missing s390x-linux-gnu qemu-s390x ;;
    asan) clang_links address,undefined || echo "clang++ cannot link -fsanitize=address,undefined (Debian package libclang-rt-14-dev)" ;;
    tsan) clang_links thread || echo "clang++ cannot link -fsanitize=thread (Debian package libclang-rt-14-dev)" ;;
    fuzz) clang_links fuzzer,address,undefined || echo "clang++ cannot link -fsanitize=fuzzer (Debian package libclang-rt-14-dev)" ;;
    valgrind) have valgrind || echo "valgrind not found" ;;
    abi) have abidw && have abidiff || echo "abidw/abidiff not found (Debian package abigail-tools)" ;;
    *) echo "unknown suite" ;;
  esac
}

# Runs the suite; its output goes to the suite's log.
run_suite() {
  case $1 in
    native) cmake --workflow --preset ci --fresh ;;
    # valgrind and abi check the native build, so they reuse its tree.
    valgrind | abi) cmake --workflow --preset "$1" ;;
    android-bp) tests/android_bp_test.sh ;;
    *) cmake --workflow --preset "$1" --fresh ;;
  esac
}

# "N tests" from the last ctest summary in a log, if there is one.
test_count() {
  grep -Eo 'tests passed, [0-9]+ tests failed out of [0-9]+' "$1" | tail -n 1 | grep -Eo '[0-9]+$'
}

passed=0 failed=0 skipped=0
summary=()
for suite in "${suites[@]}"; do
  why=$(missing "$suite")
  if [[ -n $why ]]; then
    summary+=("SKIP  $suite: $why")
    skipped=$((skipped + 1))
    continue
  fi
  log=$log_dir/$suite.log
  echo "== $suite (log: ${log#"$root"/})"
  start=$SECONDS
  if run_suite "$suite" >"$log" 2>&1; then
    result=PASS
    passed=$((passed + 1))
  else
    result=FAIL
    failed=$((failed + 1))
    tail -n 40 "$log"
  fi
  count=$(test_count "$log")
  summary+=("$result  $suite: ${count:+$count tests, }$((SECONDS - start)) s")
done

echo
printf '%s\n' "${summary[@]}"
if [[ ${CI:-} == true && $skipped -gt 0 ]]; then
  echo "CI must run every suite; $skipped were skipped"
  failed=$((failed + skipped))
fi
echo "suites: $passed passed, $failed failed, $skipped skipped"
[[ $failed == 0 ]]
