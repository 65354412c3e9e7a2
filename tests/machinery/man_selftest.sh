#!/usr/bin/env bash
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# tests/zelname/zelname_man_test.sh on a stand-in zelname: the page made from its
# --help passes; a page that differs from it by a line, one that man warns
# about (a word too long to break), one without its EXIT STATUS section, or
# one whose examples are filled (so that 80 columns justify the longest),
# fails.
# Usage: man_selftest.sh   (needs help2man and man; skips without them)
# Needs: help2man man
set -u
# shellcheck source=tests/machinery/common.sh
. "$(dirname "$0")/common.sh"
command -v help2man >/dev/null || skip help2man "the manual page check's self-test"
command -v man >/dev/null || skip man-db "the manual page check's self-test"
make_man=$tests_dir/../tools/zelname/make-man.sh

cat >"$work/zelname" <<'STUB'
#!/usr/bin/env bash
case ${1:-} in
  --version) echo "zelname 1.0.0" ;;
  --help)
    echo "Usage: zelname [OPTION]... KIND VALUE..."
    echo "Prints the display text of each VALUE of KIND."
    echo
    echo "Options:"
    echo "      --help     display this help and exit"
    [[ -z ${STUB_LONG_WORD:-} ]] || echo "      $(printf 'x%.0s' {1..300})"
    echo
    echo "Values:"
    echo "KIND is one of: a b."
    echo
    echo "Exit status:"
    echo " 0  if every VALUE was decoded." ;;
esac
STUB
chmod +x "$work/zelname"
"$make_man" "$work/zelname" "$work/good.1" && STUB_LONG_WORD=1 "$make_man" "$work/zelname" "$work/long.1" ||
  die "make-man.sh on the stand-in"
sed 's/Prints the display text/Prints the text/' "$work/good.1" >"$work/stale.1"
sed '/^\.SH "EXIT STATUS"/d' "$work/good.1" >"$work/sections.1"
sed '/^\.SH EXAMPLES/,/^\.SH /{/^\.nf$/d;/^\.fi$/d;}' "$work/good.1" >"$work/filled.1"
run_checker() { bash "$tests_dir/zelname/zelname_man_test.sh" "$work/zelname" "$work/$1.1"; }
verdict accept "the page made from --help" '^0 failed$' run_checker good
verdict reject "a page one line behind --help" '^FAIL .*stale.1 is out of date' run_checker stale
verdict reject "a page without EXIT STATUS" '^FAIL the page: no section EXIT STATUS' run_checker sections
verdict reject "a page whose examples are filled" '^FAIL at 80 columns the example is not shown as written: adb logcat' run_checker filled
export STUB_LONG_WORD=1
verdict reject "a page man warns about" '^FAIL man --warnings: .*break line' run_checker long
finish
