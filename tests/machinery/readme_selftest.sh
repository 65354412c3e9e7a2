#!/usr/bin/env bash
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# tests/tree/readme_test.sh on small READMEs written here, against the built
# library: a program that prints what its README shows passes; output shown
# wrong, a line too many or too few, a text block before the program only, no
# program, a program that does not build or that fails each fail; a text
# block before the program is not taken for its output. A check
# that compares the README with itself fails here.
# Usage: readme_selftest.sh CXX INCLUDE_DIR LIBRARY_DIR
set -u
# shellcheck source=tests/machinery/common.sh
. "$(dirname "$0")/common.sh"
cxx=$1 include=$2 libdir=$3

program='#include <stdio.h>
#include <zelutils/ZelUtils.h>
int main() { puts(ZelUtils::getZelMsgStr(ZEL_REQUEST_BRING_RAT_UP_MSG)); puts("two"); return 0; }'
# readme NAME TEXT: writes $work/NAME.md.
readme() { printf '%s\n' "$2" >"$work/$1.md"; }
# block LANGUAGE TEXT: a fenced block.
block() { printf '```%s\n%s\n```\n' "$1" "$2"; }
shown='ZEL_REQUEST_BRING_RAT_UP_MSG
two'
readme good "# Title

Some words.

$(block cpp "$program")

It prints:

$(block text "$shown")

$(block text "a later block that is not the output")"
readme earlier "$(block text "an example of a log line, before the program")
$(block cpp "$program")
$(block text "$shown")"
readme wrong "$(block cpp "$program")
$(block text 'ZEL_REQUEST_BRING_RAT_DOWN_MSG
two')"
readme extra "$(block cpp "$program")
$(block text "$shown
three")"
readme short "$(block cpp "$program")
$(block text ZEL_REQUEST_BRING_RAT_UP_MSG)"
readme before "$(block text "$shown")
$(block cpp "$program")"
readme no-program "$(block text "$shown")"
readme broken "$(block cpp "int main() { return undeclared; }")
$(block text "$shown")"
readme failing "$(block cpp "int main() { return 3; }")
$(block text "$shown")"

check() { bash "$tests_dir/tree/readme_test.sh" "$work/$1.md" "$cxx" "$include" "$libdir"; }
verdict accept "the program prints what the first text block after it shows" '^0 failed$' check good
verdict accept "a text block before the program is not its output" '^0 failed$' check earlier
verdict reject "the output shown wrong" "^FAIL the README's program prints what it shows" check wrong
verdict reject "a line more shown than printed" "^FAIL the README's program prints" check extra
verdict reject "a line fewer shown than printed" "^FAIL the README's program prints" check short
verdict reject "the text block before the program" '^FAIL no cpp block followed by a text block' check before
verdict reject "no program" '^FAIL no cpp block' check no-program
verdict reject "a program that does not build" "^FAIL the README's program does not build" check broken
verdict reject "a program that fails" "^FAIL the README's program exits 3" check failing
finish
