#!/usr/bin/env bash
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# The documents' build snippets, run as they are written, in a copy of the
# tree: "Building the example" (its cmake install and its c++ line, whose
# program must print what the README shows), "From pkg-config" and "From C"
# (a C program, whose output must be the one shown) against that install, and the "From CMake" and "As a sub-project" CMake blocks, each
# included into a parent whose my_component is tests/package/consumer. Only
# the placeholders are filled in: /some/prefix becomes the install, and
# third_party/libzelutils the copy. Each CMake block with its target misspelt
# must then fail, so the block as written is what links.
# Usage: readme_snippets_test.sh SOURCE_DIR WORK (needs cmake, make, c++, cc, pkg-config)
set -uo pipefail
if [[ $# != 2 ]]; then
  echo "usage: readme_snippets_test.sh SOURCE_DIR WORK" >&2
  exit 2
fi
source_dir=$(cd "$1" && pwd) work=$2
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/lib.sh
. "$here/../lib.sh"
rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
block() { bash "$source_dir/tests/tree/doc_block.sh" "$source_dir" "$@"; }

# The copy: the files git tracks or would track, or the whole tree but its
# build folder outside git.
clone=$work/clone
mkdir -p "$clone"
if git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  (cd "$source_dir" && git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do [[ -e $file ]] && printf '%s\0' "$file"; done |
    xargs -0 cp --parents -t "$clone")
else
  (cd "$source_dir" && tar --exclude=./build -cf - .) | tar -C "$clone" -xf -
fi
bash "$source_dir/tests/tree/readme_program.sh" "$source_dir/README.md" "$work" || die "the README's program"
cp "$work/example.cpp" "$clone/example.cpp"

echo "-- Building the example"
block "Building the example" sh >"$work/build-example.sh" || die "the \"Building the example\" block"
cat "$work/build-example.sh"
(cd "$clone" && bash -e "$work/build-example.sh") >"$work/got.txt" 2>"$work/build-example.log" ||
  { cat "$work/build-example.log"; die "\"Building the example\" as written"; }
# cmake's own lines come first; the program's are the last ones.
tail -n "$(wc -l <"$work/want.txt")" "$work/got.txt" >"$work/got-tail.txt"
run_check "\"Building the example\" builds the program, which prints what the README shows" \
  diff -u "$work/want.txt" "$work/got-tail.txt"
prefix=$clone/out

echo "-- From pkg-config"
mkdir -p "$work/pkg-config"
cp "$source_dir/tests/package/consumer/consumer.cpp" "$work/pkg-config/my_component.cpp"
block "From pkg-config" sh | sed "s|/some/prefix|$prefix|g" >"$work/pkg-config.sh" || die "the \"From pkg-config\" block"
if (cd "$work/pkg-config" && bash -e "$work/pkg-config.sh") >"$work/pkg-config.log" 2>&1; then
  ok "\"From pkg-config\" builds and runs a component against the install"
else
  cat "$work/pkg-config.log"
  fail "\"From pkg-config\" as written"
fi

echo "-- From C"
mkdir -p "$work/c"
block "From C" c >"$work/c/my_log.c" || die "the \"From C\" c block"
block "From C" sh | sed "s|/some/prefix|$prefix|g" >"$work/c.sh" || die "the \"From C\" sh block"
block "From C" text >"$work/c-want.txt" || die "the \"From C\" text block"
if (cd "$work/c" && bash -e "$work/c.sh") >"$work/c-got.txt" 2>"$work/c.log"; then
  run_check "\"From C\" builds the C program against the install, which prints what it shows" \
    diff -u "$work/c-want.txt" "$work/c-got.txt"
else
  cat "$work/c.log"
  fail "\"From C\" as written"
fi

# parent NAME SNIPPET: a project whose my_component is the consumer, with
# SNIPPET included after it, in $work/NAME.
parent() {
  mkdir -p "$work/$1"
  cp "$source_dir/tests/package/consumer/consumer.cpp" "$work/$1/"
  printf '%s\n' "$2" >"$work/$1/snippet.cmake"
  cat >"$work/$1/CMakeLists.txt" <<'PARENT'
cmake_minimum_required(VERSION 3.21)
project(SnippetParent LANGUAGES CXX)
add_executable(my_component consumer.cpp)
include(${CMAKE_CURRENT_SOURCE_DIR}/snippet.cmake)
PARENT
}
# snippet NAME HEADING CMAKE_ARGS...: the block under HEADING in a parent,
# built and run, then with its target misspelt, which must not configure.
snippet() {
  local name=$1 heading=$2 text
  shift 2
  text=$(block "$heading" cmake) || die "the \"$heading\" block"
  echo "-- $heading"
  printf '%s\n' "$text"
  parent "$name" "$text"
  [[ $name == subproject ]] && mkdir -p "$work/$name/third_party" && ln -s "$clone" "$work/$name/third_party/libzelutils"
  if cmake -S "$work/$name" -B "$work/$name/build" "$@" >"$work/$name.log" 2>&1 &&
    cmake --build "$work/$name/build" >>"$work/$name.log" 2>&1 && "$work/$name/build/my_component" >/dev/null; then
    ok "\"$heading\" as written links and runs a component"
  else
    cat "$work/$name.log"
    fail "\"$heading\" as written"
  fi
  parent "$name-misspelt" "${text//ZelUtils::zelutils/ZelUtils::zelutil}"
  [[ $name == subproject ]] && mkdir -p "$work/$name-misspelt/third_party" &&
    ln -s "$clone" "$work/$name-misspelt/third_party/libzelutils"
  ! cmake -S "$work/$name-misspelt" -B "$work/$name-misspelt/build" "$@" >"$work/$name-misspelt.log" 2>&1
  result "\"$heading\" with its target misspelt does not configure"
}
snippet find-package "From CMake" "-DCMAKE_PREFIX_PATH=$prefix"
snippet subproject "As a sub-project"
finish
