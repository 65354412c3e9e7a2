#!/usr/bin/env bash
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# The library pulled in with add_subdirectory by tests/package/subproject/, with
# GoogleTest and Google Benchmark out of reach: the parent must configure,
# build only the library (and zelname when it asks), link its consumer to
# ZelUtils::zelutils, and get no test, no install rule and no cache setting
# of the library's; a C++11 parent still builds them.
# Usage: subproject_test.sh SOURCE_DIR WORK CXX [CXX_FLAGS]
# Needs: cmake ninja
set -uo pipefail
source_dir=$1 work=$2 cxx=$3 cxx_flags=${4:-}
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/../lib.sh"
rm -rf "$work"
mkdir -p "$work"
# The library's file name carries project(VERSION).
release=$(grep -Eo '^project\([A-Za-z]+ VERSION [0-9.]+' "$source_dir/CMakeLists.txt" | grep -Eo '[0-9.]+$')

# build NAME CMAKE_ARGS...: configures and builds the parent in $work/NAME.
build() {
  local dir=$work/$1
  cmake -S "$source_dir/tests/package/subproject" -B "$dir" -G Ninja "-DZELUTILS_SOURCE_DIR=$source_dir" \
    -DCMAKE_CXX_COMPILER="$cxx" "-DCMAKE_CXX_FLAGS=$cxx_flags" \
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON "${@:2}" \
    >"$dir.log" 2>&1 || { cat "$dir.log"; fail "$1: configure"; return 1; }
  cmake --build "$dir" >>"$dir.log" 2>&1 || { cat "$dir.log"; fail "$1: build"; return 1; }
}

# The executables and shared objects the build made, by file name.
built() {
  find "$1" -type f \( -name '*.so*' -o -perm -u+x \) -not -path '*/CMakeFiles/*' -exec basename {} \; | sort | tr '\n' ' '
}

if build plain; then
  dir=$work/plain
  [[ $(built "$dir") == "consumer libzelutils.so.$release " ]] || fail "plain: built $(built "$dir")"
  "$dir/consumer" >/dev/null || fail "plain: the consumer"
  [[ -z $(find "$dir" -name CTestTestfile.cmake) ]] || fail "plain: the library registered tests"
  cmake --install "$dir" --prefix "$work/prefix" >/dev/null 2>&1
  [[ ! -e $work/prefix ]] || fail "plain: the library added install rules: $(find "$work/prefix" -type f | head -3)"
  grep -q '^BUILD_TESTING:' "$dir/CMakeCache.txt" && fail "plain: BUILD_TESTING set in the parent's cache"
  grep -q '^CMAKE_BUILD_TYPE:STRING=.' "$dir/CMakeCache.txt" && fail "plain: a build type forced into the parent's cache"
  [[ $failures == 0 ]] && ok "plain: library and consumer only, no tests, no install rules, no cache settings"
fi

# Also a parent of an older standard than the library's sources: each target
# asks for its own.
if build with-zelname -DZELUTILS_BUILD_TOOLS=ON -DCMAKE_CXX_STANDARD=11; then
  dir=$work/with-zelname
  [[ $(built "$dir") == "consumer libzelutils.so.$release zelname " ]] || fail "with-zelname: built $(built "$dir")"
  before=$failures
  zelname=$(find "$dir" -type f -name zelname)
  [[ -n $zelname && $("$zelname" msg 6) == ZEL_REQUEST_BRING_RAT_UP_MSG ]] || fail "with-zelname: zelname does not run"
  [[ $failures == "$before" ]] && ok "with-zelname: zelname built when asked, in a C++11 parent"
fi

finish
