#!/usr/bin/env bash
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# The committed man page is what help2man makes of the built zelname's --help
# (the month it was made aside), and man finds nothing to warn about in it.
# Usage: zelname_man_test.sh ZELNAME COMMITTED_PAGE
set -uo pipefail
zelname=$1 page=$2
here=$(dirname "$0")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=tests/lib.sh
. "$here/../lib.sh"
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
finish
