#!/usr/bin/env bash
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# machinery/suite_packages.sh on fixture caches and scripts, held to the
# minimal suite's row (only the build row): each kind of entry it must read
# (a FILEPATH program, a package's *_DIR:PATH, the C++ compiler, the build
# tool) pointing at a file of a package the native row installs and the
# minimal row does not must be rejected, naming that package; an entry of
# CMake's own probes (CMAKE_AR) is not read, and g++ passes. A script suite
# whose runner's "# Needs:" line names such a program fails, one naming cmake
# passes; so does a CMake build whose test runs such a script (and one
# whose test runs a script without the line fails, and one that the build
# disables is not read). So the entries the check reads cannot shrink unseen.
# Usage: suite_packages_selftest.sh   (needs dpkg, and jq, valgrind,
#   abigail-tools and libgtest-dev installed, as the native row has them)
# Needs: dpkg-query jq valgrind abidiff /usr/include/gtest/gtest.h
set -u
# shellcheck source=tests/machinery/common.sh
. "$(dirname "$0")/common.sh"
command -v dpkg-query >/dev/null || { echo "skipped: no dpkg-query, so no packages to hold a row to" && exit 77; }
check=$tests_dir/machinery/suite_packages.sh
# A file of each package, where the machine keeps it.
for package in jq valgrind abigail-tools libgtest-dev g++; do
  dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null | grep -qx installed ||
    skip "$package" "suite_packages' self-test, which points a fixture cache at its files"
done
gtest_dir=$(dpkg-query -L libgtest-dev | grep -E '/cmake/GTest$' | head -n 1)
[[ -d $gtest_dir ]] || die "libgtest-dev holds no cmake/GTest folder"

# cache NAME LINE...: a build folder $work/NAME whose CMakeCache.txt holds LINEs.
cache() {
  mkdir -p "$work/$1"
  local name=$1
  shift
  printf '%s\n' "# a fixture cache" "$@" >"$work/$name/CMakeCache.txt"
}
cache program ZELUTILS_JQ:FILEPATH=/usr/bin/jq
cache package-dir "GTest_DIR:PATH=$gtest_dir"
cache compiler CMAKE_CXX_COMPILER:FILEPATH=/usr/bin/valgrind
cache build-tool CMAKE_MAKE_PROGRAM:FILEPATH=/usr/bin/abidiff
cache probe CMAKE_CXX_COMPILER:FILEPATH=/usr/bin/g++ CMAKE_AR:FILEPATH=/usr/bin/abidiff
cache none CMAKE_AR:FILEPATH=/usr/bin/ar

run_check_on() { bash "$check" minimal "$work/$1"; }
verdict reject "a program the configure found (FILEPATH)" '^FAIL /usr/bin/jq is Debian.s jq, which neither' run_check_on program
verdict reject "a package's folder (*_DIR:PATH)" "^FAIL $gtest_dir is Debian.s libgtest-dev" run_check_on package-dir
verdict reject "the C++ compiler" '^FAIL /usr/bin/valgrind is Debian.s valgrind' run_check_on compiler
verdict reject "the build tool" '^FAIL /usr/bin/abidiff is Debian.s abigail-tools' run_check_on build-tool
verdict accept "g++, and CMake's own probe for an archiver not read" '^0 failed$' run_check_on probe
verdict reject "a cache that names no program" '^FAIL .* names no program' run_check_on none

printf '#!/bin/bash\n# Needs: cmake jq\n' >"$work/needs-jq.sh"
printf '#!/bin/bash\n# Needs: cmake, g++\n' >"$work/needs-build.sh"
verdict reject "a script's Needs: line naming a program the row lacks" '^FAIL /usr/bin/jq is Debian.s jq' \
  bash "$check" minimal --needs "$work/needs-jq.sh"
verdict accept "a script's Needs: line naming the build row's programs" '^0 failed$' \
  bash "$check" minimal --needs "$work/needs-build.sh"

# A CMake build's shell tests: what the scripts its tests run name in the
# "# Needs:" lines of their headers, read from the build's own list of tests.
printf '#!/bin/bash\n# Usage: unsaid.sh\necho hello\n' >"$work/unsaid.sh"
# The same header lines in a Python script, whose programs are as much the
# suite's (subprocess, shutil.which) as a shell script's.
printf '#!/usr/bin/env python3\n# Needs: python3 jq\n"""Runs jq."""\n' >"$work/needs-jq.py"
printf '#!/usr/bin/env python3\n"""Runs nothing it says."""\n' >"$work/unsaid.py"
# tests NAME LINE...: the build folder NAME (a cache naming g++) with a
# CTestTestfile.cmake of these LINEs.
tests() {
  local name=$1
  shift
  cache "$name" CMAKE_CXX_COMPILER:FILEPATH=/usr/bin/g++
  printf '%s\n' "$@" >"$work/$name/CTestTestfile.cmake"
}
tests runs-jq 'add_test(other "true")' "add_test(jq_user \"bash\" \"$work/needs-jq.sh\" \"an-argument\")"
tests runs-build "add_test(builder \"$work/needs-build.sh\")"
tests runs-unsaid "add_test(unsaid \"bash\" \"$work/unsaid.sh\")"
tests runs-disabled "add_test(jq_user \"bash\" \"$work/needs-jq.sh\")" 'set_tests_properties(jq_user PROPERTIES DISABLED TRUE)'
tests runs-jq-py "add_test(jq_py \"/usr/bin/python3\" \"$work/needs-jq.py\")"
tests runs-unsaid-py "add_test(unsaid_py \"/usr/bin/python3\" \"$work/unsaid.py\")"
tests reads-needs "add_test(row \"bash\" \"$check\" \"native\" \"--needs\" \"$work/needs-jq.sh\")"
verdict reject "a test running a script whose Needs: line names a program the row lacks" \
  '^FAIL /usr/bin/jq is Debian.s jq, which neither .* \(named by the # Needs: lines of .*/needs-jq.sh' run_check_on runs-jq
verdict accept "a test running a script whose Needs: line names the build row's programs" '^0 failed$' run_check_on runs-build
verdict reject "a test running a script without a Needs: line" "^FAIL .*/unsaid.sh, which the test unsaid runs, says in no '# Needs:' line" \
  run_check_on runs-unsaid
verdict reject "a test running a Python script whose Needs: line names a program the row lacks" \
  '^FAIL /usr/bin/jq is Debian.s jq, which neither .* \(named by the # Needs: lines of .*/needs-jq.py' run_check_on runs-jq-py
verdict reject "a test running a Python script without a Needs: line" "^FAIL .*/unsaid.py, which the test unsaid_py runs, says in no '# Needs:' line" \
  run_check_on runs-unsaid-py
verdict accept "a disabled test's script is not read" '^0 failed$' run_check_on runs-disabled
verdict accept "a script given to suite_packages.sh --needs is read, not run" '^0 failed$' run_check_on reads-needs
finish
