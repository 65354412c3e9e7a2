#!/usr/bin/env bash
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# tests/platform/abi_policy.py on copies of the tree's version script and
# symbols file, each with one change a contributor might make: the tree's
# own pair and a new node for the next minor version pass; a symbol planted
# in a released node, a released node renamed or dropped, a symbol moved
# between nodes, a new node named or chained otherwise than the policy
# says, one for a version already released, and a symbols file that
# disagrees with the script each fail, the line naming the symbol or node.
# Usage: abi_policy_selftest.sh SOURCE_DIR (needs python3)
# Needs: python3
set -u
# shellcheck source=tests/machinery/common.sh
. "$(dirname "$0")/common.sh"
root=$1
check=$tests_dir/platform/abi_policy.py
command -v python3 >/dev/null || skip python3 "abi_policy.py is python3"
map=$root/cmake/zelutils.map symbols=$root/debian/libzelutils1.symbols
# first.map: the script with its first node alone, as 1.0.0 and 1.1.0
# released it.
awk '/^ZELUTILS_1 *\{/ { on = 1 } on { print } on && /^\};/ { exit }' "$map" >"$work/first.map"
grep -q 'tzel_format_log_msg;' "$work/first.map" || die "no ZELUTILS_1 node read from $map"
# The tree's script must have a node after the first, which the fixtures
# below rename, drop and move symbols into.
second=$(grep -Eo '^ZELUTILS_1\.[0-9]+' "$map" | head -n 1)
[[ -n $second ]] || die "no second node in $map to plant faults with"
second_version=${second#ZELUTILS_}.0
second_symbol=$(awk -v node="$second" '$1 == node { on = 1; next } on && /;$/ && !/global:|extern|\}/ { gsub(/[ ;]/, ""); print; exit }' "$map")
[[ -n $second_symbol ]] || die "no plain symbol read from $second of $map"

# fixture NAME MAP_SED SYMBOLS_SED: $work/NAME.map and $work/NAME.symbols,
# the tree's with the sed scripts applied (each must change something).
fixture() {
  sed -E "$2" "$map" >"$work/$1.map"
  sed -E "$3" "$symbols" >"$work/$1.symbols"
  if [[ -n $2 ]] && cmp -s "$map" "$work/$1.map"; then die "fixture $1: the map's edit changed nothing"; fi
  if [[ -n $3 ]] && cmp -s "$symbols" "$work/$1.symbols"; then die "fixture $1: the symbols' edit changed nothing"; fi
}
policy() {
  local name=$1
  shift
  python3 "$check" --map "$work/$name.map" --symbols "$work/$name.symbols" "$@"
}
old=(--released 1.0.0="$work/first.map" --released 1.1.0="$work/first.map")
all=("${old[@]}" --released "$second_version=$map")
next_minor=${second#ZELUTILS_1.}
next=ZELUTILS_1.$((next_minor + 1))

fixture tree '' ''
verdict accept "the tree's script and symbols file, its newest node not yet released" '^ok: ' policy tree "${old[@]}"
verdict accept "the same once its newest node is released" '^ok: ' policy tree "${all[@]}"
fixture next_minor "\$a $next {\n  global:\n    tzel_next_minor;\n} $second;" \
  "\$a\\ $next@$next ${next#ZELUTILS_}.0\n tzel_next_minor@$next ${next#ZELUTILS_}.0"
verdict accept "a new node for the next minor version" '^ok: ' policy next_minor "${all[@]}"

fixture planted 's/^( *)tzel_format_log_msg;/&\n\1tzel_planted;/' '$a\ tzel_planted@ZELUTILS_1 1.0.0'
verdict reject "a symbol planted in ZELUTILS_1, which 1.0.0 released" \
  '^tzel_planted: added to ZELUTILS_1, which 1.0.0 released without it' policy planted "${old[@]}"
fixture planted_new "s/^( *)$second_symbol;/&\n\1tzel_planted;/" "\$a\\ tzel_planted@$second $second_version"
verdict reject "a symbol planted in $second once it is released" \
  "^tzel_planted: added to $second, which $second_version released without it" policy planted_new "${all[@]}"
verdict accept "the same before $second_version is released" '^ok: ' policy planted_new "${old[@]}"
fixture renamed "s/$second\b/ZELUTILS_1.9/g" "s/$second\b/ZELUTILS_1.9/g; s/ $second_version\$/ 1.9.0/"
verdict reject "a released node renamed" "^node $second: released in $second_version, missing" policy renamed "${all[@]}"
fixture misnamed "s/$second\b/ZELUTILS_1_NEW/g" "s/$second\b/ZELUTILS_1_NEW/g"
verdict reject "a new node misnamed" '^node ZELUTILS_1_NEW of .*not ZELUTILS_MAJOR or ZELUTILS_MAJOR.MINOR' \
  policy misnamed "${old[@]}"
fixture dropped "/^$second \\{/,/^\\}/d" "/@$second\\b/d"
verdict reject "a released node dropped" "^node $second: released in $second_version, missing" \
  policy dropped "${all[@]}"
fixture moved "s/^( *)tzel_format_log_msg;//; s/^( *)$second_symbol;/&\n\1tzel_format_log_msg;/" \
  "s/^ tzel_format_log_msg@ZELUTILS_1 1.0.0/ tzel_format_log_msg@$second $second_version/"
verdict reject "a symbol moved from ZELUTILS_1 to $second" \
  "^tzel_format_log_msg: moved from ZELUTILS_1, as 1.0.0 released it, to $second" policy moved "${old[@]}"
fixture orphan "s/\\} ZELUTILS_1;/};/" ''
verdict reject "a new node that inherits nothing" "^node $second of .*inherits nothing, not ZELUTILS_1" \
  policy orphan "${old[@]}"
fixture released_minor "s/$second\b/ZELUTILS_1.1/g" "s/$second\b/ZELUTILS_1.1/g; s/ $second_version\$/ 1.1.0/"
verdict reject "a node for 1.1.0, released without it" '^node ZELUTILS_1.1: for 1.1.0, but 1.1.0 is released' \
  policy released_minor "${old[@]}"
fixture unlisted '' "/^ $second_symbol@/d"
verdict reject "a symbol of the script missing from the symbols file" \
  "^$second_symbol: in $second of .*, not in .*symbols" policy unlisted "${old[@]}"
fixture misdated '' "s/^( $second_symbol@$second) .*/\\1 1.1.0/"
verdict reject "a new symbol dated by another version than its node's" \
  "^$second_symbol: .* gives it 1.1.0, but its node $second is $second_version's" policy misdated "${old[@]}"
verdict reject "the files disagree: the symbols file of the tree, the script of a moved symbol" \
  '^tzel_format_log_msg: in ZELUTILS_1\.[0-9]+ of moved.map, in ZELUTILS_1 of ' \
  python3 "$check" --map "$work/moved.map" --symbols "$symbols" "${old[@]}"
finish
