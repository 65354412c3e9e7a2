#!/usr/bin/env bash
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# The committed man page is what help2man makes of the built zelname's --help
# (the month it was made aside), and man finds nothing to warn about in it;
# the page has the sections a reader looks for, each option of --help in its
# OPTIONS, each example command as written at every width a terminal may
# have, and --help its options before its rules.
# Usage: zelname_man_test.sh ZELNAME COMMITTED_PAGE
# Needs: help2man man
set -uo pipefail
zelname=$1 page=$2
here=$(dirname "$0")
# shellcheck source=tests/lib.sh
. "$here/../lib.sh"
work=
scratch_dir work
"$here/../../tools/zelname/make-man.sh" "$zelname" "$work/zelname.1" || die "make-man.sh"
grep -v '^\.TH ' "$page" >"$work/committed"
grep -v '^\.TH ' "$work/zelname.1" >"$work/made"
if diff "$work/committed" "$work/made"; then
  ok "the page matches --help"
else
  fail "$page is out of date: run tools/zelname/make-man.sh $zelname $page"
fi
# man-db's seccomp sandbox kills man under libfaketime (which reproducibility
# checks preload to vary the clock); the page is the tree's own, so no sandbox.
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 MAN_DISABLE_SECCOMP=1 man --warnings -l "$page" 2>&1 >/dev/null)
if [[ -z $warnings ]]; then ok "man --warnings is silent"; else fail "man --warnings: $warnings"; fi
# The sections as man shows them: headings are the lines at the margin.
render() { LC_ALL=C.UTF-8 MANWIDTH=200 MAN_DISABLE_SECCOMP=1 man -l "$1" 2>/dev/null; }
# The options of --help's Options: block, "-h, --help" as --help.
mapfile -t options < <("$zelname" --help | sed -n '/^Options:$/,/^$/p' |
  sed -nE 's/^ +(-[[:alnum:]], )?(--[[:alnum:]-]*).*/\2/p')
[[ " ${options[*]} " == *" --help "* ]] || fail "--help's Options: block gives no --help: ${options[*]}"
# What is missing from a page, one problem a line: a section, or an option
# that is not an item of OPTIONS.
missing() {
  local text section option
  text=$(render "$1")
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS 'EXIT STATUS' EXAMPLES 'SEE ALSO'; do
    grep -qxF "$section" <<<"$text" || echo "no section $section"
  done
  local items
  items=$(awk '/^[A-Z]/ { inside = ($0 == "OPTIONS") ; next } inside' <<<"$text")
  for option in "${options[@]}"; do
    grep -qE -- "^ {7}(-[[:alnum:]], )?${option}([ =[]|$)" <<<"$items" || echo "no item $option in OPTIONS"
  done
  # Each item once: the rules after the options must not land in OPTIONS.
  if grep -qE 'Exit status|KIND is one of' <<<"$items"; then echo "the rules inside OPTIONS"; fi
}
problems=$(missing "$page")
if [[ -z $problems ]]; then
  ok "the page has NAME to SEE ALSO and each of the ${#options[@]} options of --help in OPTIONS"
else
  fail "the page: $problems"
fi
# Each example command of EXAMPLES, as the page's source writes it (a bold
# line, .B or \fB, its escapes taken away), must be a line of the page as
# man shows it at 80 columns, and at 60 and 200: no filling, justifying,
# breaking or hyphenation may change a character a reader copies.
example_commands() {
  sed -n '/^\.SH EXAMPLES/,/^\.SH /p' "$1" | sed -nE -e 's/^\.B +//p' -e 's/^\\fB(.*)\\f[RP]$/\1/p' |
    sed -E -e 's/\\&//g' -e 's/\\%//g' -e 's/\\-/-/g' -e 's/\\e/\\/g' -e 's/\\\(aq/'"'"'/g'
}
examples_changed() {
  local width command found
  mapfile -t commands < <(example_commands "$1")
  ((${#commands[@]} >= 3)) || echo "only ${#commands[@]} example commands in EXAMPLES"
  for width in 80 60 200; do
    found=$(LC_ALL=C.UTF-8 MANWIDTH=$width MAN_DISABLE_SECCOMP=1 man -l "$1" 2>/dev/null |
      sed -n '/^EXAMPLES$/,/^[A-Z]/p' | sed -E 's/^ +//')
    for command in "${commands[@]}"; do
      grep -qxF -- "$command" <<<"$found" || echo "at $width columns the example is not shown as written: $command"
    done
  done
}
changed=$(examples_changed "$page")
if [[ -z $changed ]]; then
  ok "each of the $(example_commands "$page" | wc -l) example commands as written at 80, 60 and 200 columns"
else
  fail "$changed"
fi
# Self-test: the same commands set as help2man sets a tag (.TP, .B) are
# filled, so at 80 columns the longest is justified or broken; the check
# must say so.
{
  sed -n '1,/^\.SH EXAMPLES/p' "$page"
  example_commands "$page" | sed -e 's/\\/\\e/g' -e 's/-/\\-/g' -e 's/^/.TP\n.B /' -e 's/$/\nAn example./'
  sed -n '/^\.SH EXAMPLES/,$p' "$page" | sed -n '2,$p' | sed -n '/^\.SH /,$p'
} >"$work/filled.1"
changed=$(examples_changed "$work/filled.1")
if [[ $changed == *"at 80 columns the example is not shown as written"* ]]; then
  ok "the check rejects the examples set as filled tags"
else
  fail "the check passes examples set as filled tags: ${changed:-nothing said}"
fi
# Self-test: help2man's own reading of --help, without make-man.sh's
# headings, puts the exit status and the rules inside OPTIONS; the check must
# say so.
help2man --no-info --section=1 --include="$here/../../tools/zelname/zelname.h2m" --output="$work/plain.1" "$zelname" ||
  die "help2man"
problems=$(missing "$work/plain.1")
if [[ $problems == *"no section EXIT STATUS"* && $problems == *"rules inside OPTIONS"* ]]; then
  ok "the check rejects help2man's page without make-man.sh's headings"
else
  fail "the check passes a page without EXIT STATUS: $problems"
fi
# --help's first heading is Options:, right after the usage and its line.
first=$("$zelname" --help | grep -m1 -E '^[A-Z][[:alpha:] ]*:$')
[[ $first == Options: ]]
result "--help gives its options before its rules (first heading: $first)"
finish
