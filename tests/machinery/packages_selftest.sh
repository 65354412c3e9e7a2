#!/usr/bin/env bash
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# tests/packages.sh, the only reader of suites.tsv: on the real table, the
# install list is the union of every row, each name once and never with the
# optional mark (apt-get takes "clang?" as a pattern and installs clangd and
# a hundred others), and every suite's marked list holds build's packages; on
# a fixture table, each mode's exact output.
# Usage: packages_selftest.sh   (needs bash and awk)
# Needs: bash
set -u
# shellcheck source=tests/machinery/common.sh
. "$(dirname "$0")/common.sh"
packages=$tests_dir/packages.sh
table=$tests_dir/suites.tsv

union=$(awk -F'\t' '!/^[#?]/ { print $2 }' "$table" | tr ' ' '\n' | sed 's/?$//' | grep . | sort -u)
all=$("$packages" all) || fail "packages.sh all exits $?"
same_text "all: the union of the rows" "$(sort -u <<<"$all")" "$union"
same_text "all: each package once" "$(sort <<<"$all" | uniq -d)" ""
same_text "all: only package names, no ? or pattern" "$(grep -Ev '^[a-z0-9][a-z0-9+.-]+$' <<<"$all")" ""
build=$(awk -F'\t' '$1 == "build" { print $2 }' "$table" | tr ' ' '\n' | grep . | sort)
[[ -n $build ]] || fail "no build row in $table"
suites=$("$packages" --suites)
[[ -n $suites ]] || fail "packages.sh --suites printed nothing"
for suite in $suites; do
  "$packages" --marked "$suite" | tr ' ' '\n' >"$work/marked"
  same_text "--marked $suite includes build's packages" "$(grep -Fxv -f "$work/marked" <<<"$build")" ""
done

# A fixture table beside a copy of the script, which reads the table next to it.
mkdir "$work/fixture"
cp "$packages" "$work/fixture/packages.sh"
printf '%s\t%s\n' '# a comment' 'not-a-package' build 'b1 b2' bench 'bb' one 'p1 shared opt?' \
  two 'shared opt p2' on 'p-on' empty '' '?opt' 'the fixture check' >"$work/fixture/suites.tsv"
fixture=$work/fixture/packages.sh
# Sorted, one per line: the order within a list is not a promise.
words() { "$fixture" "$@" | tr ' ' '\n' | grep . | sort | tr '\n' ' '; }
same_text "fixture: --suites, in order, without build, bench, comments or ? rows" "$("$fixture" --suites | tr '\n' ' ')" "one two on empty "
same_text "fixture: all" "$(words all)" "b1 b2 bb opt p-on p1 p2 shared "
same_text "fixture: no argument is build" "$(words)" "b1 b2 "
same_text "fixture: build" "$(words build)" "b1 b2 "
same_text "fixture: bench and build" "$(words bench)" "b1 b2 bb "
same_text "fixture: one suite, build added, its ? dropped, no other row's" "$(words one)" "b1 b2 opt p1 shared "
same_text "fixture: a suite whose name begins another's takes only its own" "$(words on)" "b1 b2 p-on "
same_text "fixture: two suites, each package once" "$(words one two)" "b1 b2 opt p1 p2 shared "
same_text "fixture: a suite without packages" "$(words empty)" "b1 b2 "
same_text "fixture: --marked keeps the mark and adds build" "$(words --marked one)" "b1 b2 opt? p1 shared "
same_text "fixture: --marked for a suite without packages" "$(words --marked empty)" "b1 b2 "
same_text "fixture: --lost" "$("$fixture" --lost opt)" "the fixture check"
finish
