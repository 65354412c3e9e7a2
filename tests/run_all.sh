#!/usr/bin/env bash
# Runs every test suite this machine can run and names each one it could not,
# with the package that would make it run. The suites, in order, and what each
# needs come from tests/suites.tsv.
# Usage: tests/run_all.sh [SUITE...]
#   With no SUITE: the suites in ZELUTILS_SUITES (space-separated) if set, else all.
#   With CI=true a skipped suite fails the run: CI installs everything first.
set -u
cd "$(dirname "$0")/.."
root=$PWD
table=tests/suites.tsv
log_dir=$root/build/logs
mkdir -p "$log_dir"

mapfile -t all_suites < <(awk -F'\t' '!/^#/ && NF >= 3 && $1 != "build" && $1 != "bench" && !seen[$1]++ { print $1 }' "$table")
suites=("$@")
if [[ ${#suites[@]} == 0 ]]; then
  read -r -a suites <<<"${ZELUTILS_SUITES:-}"
  [[ ${#suites[@]} -gt 0 ]] || suites=("${all_suites[@]}")
fi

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

# Whether one check of the table holds here.
holds() {
  case $1 in
    cmd:*) have "${1#cmd:}" ;;
    file:*) compgen -G "${1#file:}" >/dev/null ;;
    links:*) clang_links "${1#links:}" ;;
    root) [[ $(id -u) == 0 ]] ;;
    *) return 1 ;;
  esac
}

# describe CHECK PACKAGE: what is missing, in words.
describe() {
  local what
  case $1 in
    cmd:*) what="${1#cmd:} not found" ;;
    file:*) what="${1#file:} not found" ;;
    links:*) what="clang++ cannot link -fsanitize=${1#links:}" ;;
    root) echo "needs root"; return ;;
  esac
  echo "$what (Debian package $2)"
}

# Prints why the suite cannot run here (one line), or nothing when it can; a
# missing optional tool goes to the file named by $lost instead.
missing() {
  local suite=$1 name check package note reasons=()
  : >"$lost"
  grep -q "^$suite	" "$table" || { echo "unknown suite (see $table)"; return; }
  while IFS=$'\t' read -r name check package note; do
    [[ $name == build || $name == "$suite" ]] || continue
    holds "$check" && continue
    if [[ -n $note ]]; then
      echo "without $note: $(describe "$check" "$package")" >>"$lost"
    else
      reasons+=("$(describe "$check" "$package")")
    fi
  done < <(grep -v '^#' "$table")
  if [[ ${#reasons[@]} -gt 0 ]]; then
    local IFS=';'
    echo "${reasons[*]}" | sed 's/;/; /g'
  fi
}

# Runs the suite; its output goes to the suite's log.
run_suite() {
  case $1 in
    native) cmake --workflow --preset ci --fresh ;;
    # valgrind and abi check the native build, so they reuse its tree.
    valgrind | abi) cmake --workflow --preset "$1" ;;
    android-bp) tests/android_bp_test.sh ;;
    arm32-libcxx)
      cmake/unpack-armhf-libcxx.sh build/armhf-libcxx &&
        cmake --workflow --preset "$1" --fresh
      ;;
    fresh-machine) tests/fresh_machine_test.sh ;;
    *) cmake --workflow --preset "$1" --fresh ;;
  esac
}

# "N tests" from the last ctest summary in a log, if there is one.
test_count() {
  grep -Eo 'tests passed, [0-9]+ tests failed out of [0-9]+' "$1" | tail -n 1 | grep -Eo '[0-9]+$'
}

lost=$(mktemp)
trap 'rm -f "$lost"' EXIT
passed=0 failed=0 skipped=0 partial=0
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
  while read -r line; do
    summary+=("      $suite ran $line")
    partial=$((partial + 1))
  done <"$lost"
done

echo
printf '%s\n' "${summary[@]}"
if [[ ${CI:-} == true && $((skipped + partial)) -gt 0 ]]; then
  echo "CI must run every suite in full; $skipped skipped, $partial checks left out"
  failed=$((failed + skipped + partial))
fi
echo "suites: $passed passed, $failed failed, $skipped skipped"
[[ $failed == 0 ]]
