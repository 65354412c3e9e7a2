#!/usr/bin/env python3
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
"""Annotates the same synthetic log with `zelname --annotate --only cmd rat
subtype` and with the perl one-liner a user would write instead (the same
rule, the same table, from zelname --list), in the same run; the log is
bench/make_log.py's with some of its fields written in the other forms
(`cmd: 5`, `"rat": 1`, `'subtype':3`), some already annotated, and some
numbers that are no values (1.5, 1:30, 3-5); checks that the two outputs are the same
bytes, then prints the medians and the ratio with its target: zelname at
least 10x faster than perl (the aim: 25x). `cat` is timed beside them, as the
speed of a plain copy. Exits 1 when the target is missed (a loaded machine
can miss it).

usage: bench/annotate_vs_perl.py [--check-only] PATH/TO/zelname [MEGABYTES [REPETITIONS]]
  (default 256 MB of log from bench/make_log.py, 3 runs each; --check-only
  compares the outputs and times nothing, for the tests)
"""
import filecmp
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
KEYS = ["cmd", "rat", "subtype"]
# The table comes first on the command line, then the log on standard input.
# Each field is matched as zelname defines it: KEY= or KEY: and blanks with
# the key not preceded by a word byte, or "KEY": or 'KEY': and blanks; a
# sign, decimal or 0x-hexadecimal digits, no word byte after, nor '.', ':',
# '-' or '/' and a digit; only values in the 32-bit range with a text get
# one, unless that "(TEXT)" follows already. The search goes on after each
# match, as zelname's goes on after a field's number.
PERL = ["perl", "-pe", r"""
BEGIN { open my $t, "<", shift @ARGV or die "$!\n";
        while (<$t>) { chomp; my ($k, $v, $x) = split /\t/; $T{$k}{$v} = $x } }
s{(?:(?<![A-Za-z0-9_])(KEYS)(?:=|:[ \t]*)|(["'])(KEYS)\2:[ \t]*)([+-]?)(0[xX][0-9A-Fa-f]+|[0-9]+)(?![A-Za-z0-9_])(?![.:/-][0-9])(?=(\([^()]*\))|)}{
  my ($f, $k, $s, $d, $p) = ($&, $1 // $3, $4, $5, $6);
  my $n = lc(substr($d, 0, 2)) eq "0x" ? hex($d) : $d + 0;
  $n = -$n if $s eq "-";
  my $x = $n >= -2147483648 && $n <= 2147483647 ? $T{$k}{$n} : undef;
  defined $x && !(defined $p && $p eq "($x)") ? "$f($x)" : $f }ge
""".replace("KEYS", "|".join(KEYS))]

# Every Nth line's fields in another form, and lines with fields already
# annotated or with numbers that are no values.
FORMS = [(3, b"cmd=", b"cmd: "), (5, b"rat=", b'"rat": '), (7, b"subtype=", b"'subtype':\t")]
EXTRA = [(11, b" again cmd=1(ZEL_REQUEST_INIT_CMD) rat=1(rat_any)"),
         (13, b" no values: cmd=1.5 rat=1:30 subtype=3-5 cmd=1/2")]


def vary(path):
    """Rewrites the log at path with FORMS and EXTRA, line by line."""
    with open(path, "rb") as log, open(path + ".forms", "wb") as out:
        for number, line in enumerate(log, 1):
            for every, field, form in FORMS:
                if number % every == 0:
                    line = line.replace(field, form)
            for every, extra in EXTRA:
                if number % every == 0:
                    line = line[:-1] + extra + b"\n"
            out.write(line)
    os.replace(path + ".forms", path)


def run(argv, stdin_path, stdout_path=os.devnull):
    with open(stdin_path, "rb") as stdin, open(stdout_path, "wb") as stdout:
        start = time.perf_counter()
        status = subprocess.run(argv, stdin=stdin, stdout=stdout).returncode
        seconds = time.perf_counter() - start
    if status != 0:
        sys.exit(f"{argv[0]} exited with status {status}")
    return seconds


def main():
    args = sys.argv[1:]
    check_only = args[:1] == ["--check-only"]
    if check_only:
        args = args[1:]
    if len(args) not in (1, 2, 3):
        sys.exit(__doc__.strip())
    zelname = args[0]
    megabytes = int(args[1]) if len(args) > 1 else 256
    repetitions = int(args[2]) if len(args) > 2 else 3
    with tempfile.TemporaryDirectory() as work:
        log = os.path.join(work, "log")
        table = os.path.join(work, "table")
        subprocess.run([sys.executable, os.path.join(HERE, "make_log.py"), log, str(megabytes)],
                       check=True)
        vary(log)
        with open(table, "wb") as f:
            subprocess.run([zelname, "--list"], stdout=f, check=True)
        cases = {
            "cat": ["cat"],
            "zelname --annotate": [zelname, "--annotate", "--only"] + KEYS,
            "perl": PERL + [table],
        }
        # The outputs must agree, and differ from the input, before their
        # times mean anything.
        ours, theirs = os.path.join(work, "zelname.out"), os.path.join(work, "perl.out")
        run(cases["zelname --annotate"], log, ours)
        run(cases["perl"], log, theirs)
        if not filecmp.cmp(ours, theirs, shallow=False):
            sys.exit("zelname --annotate and perl disagree")
        size = os.path.getsize(log)
        grown = os.path.getsize(ours) - size
        if grown <= 0:
            sys.exit("zelname --annotate added nothing to the log")
        os.remove(theirs)
        os.remove(ours)
        if check_only:
            print(f"zelname --annotate and perl agree on {os.path.getsize(log)} bytes of log")
            return 0

        samples = {name: [] for name in cases}
        for _ in range(repetitions):  # interleaved, so drift hits every case alike
            for name, argv in cases.items():
                samples[name].append(run(argv, log))

    median = {name: statistics.median(runs) for name, runs in samples.items()}
    print(f"{size / 1e6:.0f} MB of log ({grown / 1e6:.1f} MB of annotations added), "
          f"{repetitions} runs each, medians:")
    for name in cases:
        print(f"  {name:20} {median[name]:7.3f} s  {size / 1e6 / median[name]:8.0f} MB/s")
    speedup = median["perl"] / median["zelname --annotate"]
    print(f"     zelname --annotate / cat time: {median['zelname --annotate'] / median['cat']:.2f}"
          "  (information)")
    met = speedup >= 10
    print(f"{'ok  ' if met else 'MISS'} perl / zelname --annotate: {speedup:.1f}  (target >= 10, aim 25)")
    return 0 if met else 1


if __name__ == "__main__":
    sys.exit(main())
