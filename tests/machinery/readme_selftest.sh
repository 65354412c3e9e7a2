#!/usr/bin/env bash
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# tests/tree/readme_test.sh on small READMEs written here, against the built
# library: a program that prints what its README shows passes; output shown
# wrong, a line too many or too few, a text block before the program only, no
# program, a program that does not build or that fails each fail; a text
# block before the program is not taken for its output. A check
# that compares the README with itself fails here.
# Then package/doc_commands_test.sh on the documents of
# tree/fixtures/doc_commands/, against a prefix of the built library: the good
# one (a program and its output, commands over several lines, a console block,
# a live pipeline, a manual example, listed blocks, a benchmark's missed
# target, a command run as a cheaper one) passes; a command failing inside an
# && chain, a console output the command does not print, a program printing
# other than shown, a program with a warning, a manual example said to print
# what it does not, a failing command in each document read, a may-miss command failing with no target missed, a block
# neither run nor listed, a row naming a command no longer there, a live
# pipeline whose sed holds its lines and one whose stage refuses an option
# each fail, naming the document and line.
# Usage: readme_selftest.sh CXX INCLUDE_DIR LIBRARY_DIR (a built library)
# Needs: bash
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

for warned in "unused-variable|int main() { int unused; puts(\"x\"); return 0; }" \
  "unused-parameter|static int f(int unused) { return 0; } int main() { return f(1); }" \
  "zero-size-array|int zero[0]; int main() { return 0; }"; do
  readme "${warned%%|*}" "$(block cpp "#include <stdio.h>
${warned#*|}")
$(block text x)"
done
mkdir -p "$work/docs" "$work/unpromised"
printf '| `ZELUTILS_WERROR` | `OFF` | warnings (`-Wall -Wextra -Wpedantic`) as errors |\n' >"$work/docs/building.md"
cp "$work/good.md" "$work/unpromised/good.md"

run_checker() { bash "$tests_dir/tree/readme_test.sh" "$work/$1.md" "$cxx" "$include" "$libdir"; }
verdict accept "the program prints what the first text block after it shows" '^0 failed$' run_checker good
verdict accept "a text block before the program is not its output" '^0 failed$' run_checker earlier
verdict reject "the output shown wrong" "^FAIL the README's program prints what it shows" run_checker wrong
verdict reject "a line more shown than printed" "^FAIL the README's program prints" run_checker extra
verdict reject "a line fewer shown than printed" "^FAIL the README's program prints" run_checker short
verdict reject "the text block before the program" '^FAIL no cpp block followed by a text block' run_checker before
verdict reject "no program" '^FAIL no cpp block' run_checker no-program
verdict reject "a program that does not build" "^FAIL the README's program does not build" run_checker broken
verdict reject "a program that fails" "^FAIL the README's program exits 3" run_checker failing

# The documents' commands: a prefix of the built library, the fixtures'
# documents each with its own rows.
mkdir -p "$work/prefix/bin"
ln -s "$include" "$work/prefix/include"
ln -s "$libdir" "$work/prefix/lib"
fixtures=$tests_dir/tree/fixtures/doc_commands
commands() {
  bash "$tests_dir/package/doc_commands_test.sh" --prefix "$work/prefix" --list "$fixtures/$1/doc_commands.tsv" \
    "$fixtures/$1" "$work/doc-commands-$1"
}
verdict accept "every block run or listed, each as it shows" '^0 failed$' commands good
verdict reject "a command failing inside an && chain" \
  '^FAIL README.md:4: ls --no-such-option && echo listed: exits 2$' commands failing
verdict reject "a console output the command does not print" \
  "^FAIL README.md:4: \\$ printf 'a.nb.n': prints what is shown" commands differs
verdict reject "a program printing other than its text block" \
  '^FAIL README.md:3: the program prints the text block after it' commands program
verdict reject "a program with a warning" '^FAIL README.md:3: the program does not build' commands warning
verdict reject "a manual example said to print what it does not" \
  '^FAIL tools/zelname/zelname.1:4: .*prints rat=1\(rat_wlan\), as its description says' commands manual
verdict reject "a may-miss command failing with no target missed" \
  "^FAIL README.md:4: \\(echo .*: exits 1$" commands miss
# Each place the commands are read from, so that none drops out unseen.
for doc in README.md docs/guide.md CONTRIBUTING.md tests/README.md tools/zelname/zelname.1; do
  verdict reject "a failing command in $doc" "^FAIL $doc:[0-9]+: false $doc: exits 1$" commands everywhere
done
verdict reject "a block neither run nor listed" '^FAIL README.md:3: a ```make block that is not run' commands unlisted
verdict reject "a row naming a command no longer there" \
  '^FAIL doc_commands.tsv:1: stale: README.md holds no command "echo removed"' commands stale
verdict reject "a live pipeline whose sed holds its lines" \
  '^FAIL README.md:4: tail -f log .*nothing came out' commands held
verdict reject "a live pipeline whose stage refuses its options" \
  '^FAIL README.md:4: tail -f log .*complains on standard error' commands live_usage
for warning in unused-variable unused-parameter zero-size-array; do
  verdict reject "a program with a warning ($warning), made an error" \
    "^FAIL the README's program does not build with -Wall -Wextra -Wpedantic -Werror$" run_checker "$warning"
done
verdict reject "documents that promise no warnings" '^FAIL no document in .* promises' \
  run_checker unpromised/good
finish
