#!/usr/bin/env bash
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# The README's FetchContent snippet, as it stands, in a parent project built
# offline: FETCHCONTENT_SOURCE_DIR_ZELUTILS points it at this tree and
# FETCHCONTENT_FULLY_DISCONNECTED forbids any download (the repository it
# names does not exist). The parent must build and run tests/package/consumer; the
# same snippet with a misspelt target must fail, so the snippet is what links.
# Usage: fetchcontent_test.sh SOURCE_DIR WORK CXX [CXX_FLAGS]
# Needs: cmake ninja
set -uo pipefail
source_dir=$1 work=$2 cxx=$3 cxx_flags=${4:-}
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/../lib.sh"
rm -rf "$work"
mkdir -p "$work/app"

# Wherever the section lives, README.md or docs/.
reason=$(bash "$source_dir/tests/tree/doc_block.sh" "$source_dir" "With FetchContent" cmake 2>&1 \
  >"$work/app/snippet.cmake") || die "$reason"
grep -q FetchContent_MakeAvailable "$work/app/snippet.cmake" ||
  die "the cmake block under \"With FetchContent\" has no FetchContent_MakeAvailable"
cp "$source_dir/tests/package/consumer/consumer.cpp" "$work/app/"
cat >"$work/app/CMakeLists.txt" <<'PARENT'
cmake_minimum_required(VERSION 3.21)
project(FetchContentParent LANGUAGES CXX)
add_executable(my_component consumer.cpp)
include(${CMAKE_CURRENT_SOURCE_DIR}/snippet.cmake)
PARENT

# configure NAME: the parent in $work/NAME, offline.
configure() {
  cmake -S "$work/app" -B "$work/$1" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" "-DCMAKE_CXX_FLAGS=$cxx_flags" \
    -DZELUTILS_GIT_REPOSITORY=file:///nonexistent/libzelutils.git \
    "-DFETCHCONTENT_SOURCE_DIR_ZELUTILS=$source_dir" -DFETCHCONTENT_FULLY_DISCONNECTED=ON \
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >"$work/$1.log" 2>&1
}

if configure ok && cmake --build "$work/ok" >>"$work/ok.log" 2>&1 && "$work/ok/my_component" >/dev/null; then
  ok "the README's FetchContent snippet builds and links a consumer"
else
  cat "$work/ok.log"
  fail "the README's FetchContent snippet"
fi
sed -i 's/ZelUtils::zelutils/ZelUtils::zelutil/' "$work/app/snippet.cmake"
! configure misspelt
result "the snippet with a misspelt target fails"
finish
