#!/usr/bin/env python3
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# Needs: python3 perl cat
"""Annotates the same synthetic log with `zelname --annotate --only cmd rat
subtype` and with the perl one-liner a user would write instead (the same
rule, the same table, from zelname --list), in the same run; the log is
bench/make_log.py's with some of its fields written in the other forms
(`cmd: 5`, `"rat": 1`, `'subtype':3`, blanks around `=` and `:`, quoted
numbers), some already annotated, some numbers that are no values (1.5,
1:30, 3-5) and near misses of the forms (`cmd == 5`, `"rat"=1`, `cmd="5 "`);
checks that the outputs are the same bytes, then prints the medians and the
ratios with their targets: zelname at least 20x faster than perl, and
reading the log as a FILE at least as fast as from a pipe (`cat log |`).
zelname is given the log as its FILE operand when it takes one (the output
must be that of the log on standard input), and standard input redirected
from the file (`<log`) otherwise. `cat` is timed beside them, as the speed of
a plain copy. Exits 1 when a target is missed (a loaded machine can miss
them).

usage: bench/annotate_vs_perl.py [--check-only] PATH/TO/zelname [MEGABYTES [REPETITIONS]]
  (default 256 MB of log from bench/make_log.py, 3 runs each; --check-only
  compares the outputs and times nothing, for the tests)
"""
import filecmp
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
KEYS = ["cmd", "rat", "subtype"]
# The table comes first on the command line, then the log on standard input.
# Each field is matched as zelname defines it: KEY (not preceded by a word
# byte) and blanks then = or :, or "KEY" or 'KEY' and blanks then :; blanks;
# a sign and decimal or 0x-hexadecimal digits, bare or alone in matching
# quotes; no word byte after, nor '.', ':', '-' or '/' and a digit; only
# values in the 32-bit range with a text get one, unless that "(TEXT)"
# follows already. The search goes on after each match, as zelname's goes on
# after a field.
PERL = ["perl", "-pe", r"""
BEGIN { open my $t, "<", shift @ARGV or die "$!\n";
        while (<$t>) { chomp; my ($k, $v, $x) = split /\t/; $T{$k}{$v} = $x } }
s{(?:(?<![A-Za-z0-9_])(KEYS)[ \t]*[=:]|(["'])(KEYS)\2[ \t]*:)[ \t]*(?:(["'])([+-]?)(0[xX][0-9A-Fa-f]+|[0-9]+)\4|([+-]?)(0[xX][0-9A-Fa-f]+|[0-9]+))(?![A-Za-z0-9_])(?![.:/-][0-9])(?=(\([^()]*\))|)}{
  my ($f, $k, $p) = ($&, $1 // $3, $9);
  my ($s, $d) = defined $4 ? ($5, $6) : ($7, $8);
  my $n = lc(substr($d, 0, 2)) eq "0x" ? hex($d) : $d + 0;
  $n = -$n if $s eq "-";
  my $x = $n >= -2147483648 && $n <= 2147483647 ? $T{$k}{$n} : undef;
  defined $x && !(defined $p && $p eq "($x)") ? "$f($x)" : $f }ge
""".replace("KEYS", "|".join(KEYS))]

# Every Nth line's fields in another form (the first that applies), and
# lines with fields already annotated, numbers that are no values, or near
# misses of the forms.
FORMS = [(3, rb"cmd=", rb"cmd: "), (5, rb"rat=", rb'"rat": '), (7, rb"subtype=", rb"'subtype':\t"),
         (4, rb"cmd=(\S+)", rb'cmd = "\1"'), (6, rb"rat=(\S+)", rb"'rat' : '\1'"),
         (9, rb"subtype=", rb"subtype =\t"), (10, rb"cmd=", rb"cmd\t= ")]
EXTRA = [(11, b" again cmd=1(ZEL_REQUEST_INIT_CMD) rat=1(rat_any) cmd = \"2\"(ZEL_REQUEST_REG_ROLE_CMD)"),
         (13, b" no values: cmd=1.5 rat=1:30 subtype=3-5 cmd=1/2"),
         (17, b" near misses: cmd == 5 \"rat\"=1 cmd =: 2 cmd=\"5 \" rat='1\" subtype=\"\" cmd=\"5\"x")]


def vary(path):
    """Rewrites the log at path with FORMS and EXTRA, line by line."""
    forms = [(every, re.compile(field), form) for every, field, form in FORMS]
    with open(path, "rb") as log, open(path + ".forms", "wb") as out:
        for number, line in enumerate(log, 1):
            for every, field, form in forms:
                if number % every == 0:
                    line = field.sub(form, line)
            for every, extra in EXTRA:
                if number % every == 0:
                    line = line[:-1] + extra + b"\n"
            out.write(line)
    os.replace(path + ".forms", path)


def run(argv, stdin_path, stdout_path=os.devnull, through_cat=False):
    """Runs argv with stdin_path on its standard input (through `cat |`
    when through_cat, or none when None) and returns the seconds it took."""
    with open(stdout_path, "wb") as stdout:
        start = time.perf_counter()
        if through_cat:
            cat = subprocess.Popen(["cat", stdin_path], stdout=subprocess.PIPE)
            status = subprocess.run(argv, stdin=cat.stdout, stdout=stdout).returncode
            cat.stdout.close()
            cat.wait()
        elif stdin_path is None:
            status = subprocess.run(argv, stdin=subprocess.DEVNULL, stdout=stdout).returncode
        else:
            with open(stdin_path, "rb") as stdin:
                status = subprocess.run(argv, stdin=stdin, stdout=stdout).returncode
        seconds = time.perf_counter() - start
    if status != 0:
        sys.exit(f"{argv[0]} exited with status {status}")
    return seconds


def takes_a_file(argv, log, work):
    """Whether argv + [FILE] annotates FILE as argv does its standard input."""
    sample = os.path.join(work, "sample")
    with open(log, "rb") as f, open(sample, "wb") as out:
        out.write(f.read(1 << 16))
    want, got = os.path.join(work, "sample.stdin"), os.path.join(work, "sample.file")
    run(argv, sample, want)
    with open(got, "wb") as out:
        status = subprocess.run(argv + [sample], stdin=subprocess.DEVNULL, stdout=out,
                                stderr=subprocess.DEVNULL).returncode
    return status == 0 and filecmp.cmp(want, got, shallow=False)


def arguments(doc, megabytes):
    """[--check-only] ZELNAME [MEGABYTES [REPETITIONS]], as each benchmark
    of zelname takes them: (check_only, zelname, megabytes, repetitions),
    or the usage in doc and exit."""
    args = sys.argv[1:]
    check_only = args[:1] == ["--check-only"]
    if check_only:
        args = args[1:]
    if len(args) not in (1, 2, 3):
        sys.exit(doc.strip())
    return (check_only, args[0], int(args[1]) if len(args) > 1 else megabytes,
            int(args[2]) if len(args) > 2 else 3)


def main():
    check_only, zelname, megabytes, repetitions = arguments(__doc__, 256)
    with tempfile.TemporaryDirectory() as work:
        log = os.path.join(work, "log")
        table = os.path.join(work, "table")
        subprocess.run([sys.executable, os.path.join(HERE, "make_log.py"), log, str(megabytes)],
                       check=True)
        vary(log)
        with open(table, "wb") as f:
            subprocess.run([zelname, "--list"], stdout=f, check=True)
        annotate = [zelname, "--annotate", "--only"] + KEYS
        # (name, argv, standard input, through cat): the log as a FILE
        # operand if zelname takes one, else standard input from the file.
        if takes_a_file(annotate, log, work):
            from_file = ("zelname --annotate FILE", annotate + [log], None, False)
        else:
            from_file = ("zelname --annotate <FILE", annotate, log, False)
        cases = [("cat", ["cat"], log, False), from_file,
                 ("cat FILE | zelname --annotate", annotate, log, True), ("perl", PERL + [table], log, False)]
        print(f"zelname reads the log as: {from_file[0]}")
        # The outputs must agree, and differ from the input, before their
        # times mean anything.
        ours, piped, theirs = (os.path.join(work, name) for name in ("zelname.out", "piped.out", "perl.out"))
        run(from_file[1], from_file[2], ours)
        run(annotate, log, piped, through_cat=True)
        run(PERL + [table], log, theirs)
        if not filecmp.cmp(ours, theirs, shallow=False):
            sys.exit("zelname --annotate and perl disagree")
        if not filecmp.cmp(ours, piped, shallow=False):
            sys.exit("zelname --annotate from a pipe and from the file disagree")
        size = os.path.getsize(log)
        grown = os.path.getsize(ours) - size
        if grown <= 0:
            sys.exit("zelname --annotate added nothing to the log")
        for each in (ours, piped, theirs):
            os.remove(each)
        if check_only:
            print(f"zelname --annotate and perl agree on {size} bytes of log")
            return 0

        samples = {name: [] for name, *_ in cases}
        for _ in range(repetitions):  # interleaved, so drift hits every case alike
            for name, argv, stdin, through_cat in cases:
                samples[name].append(run(argv, stdin, through_cat=through_cat))

    median = {name: statistics.median(runs) for name, runs in samples.items()}
    print(f"{size / 1e6:.0f} MB of log ({grown / 1e6:.1f} MB of annotations added), "
          f"{repetitions} runs each, medians:")
    for name in samples:
        print(f"  {name:32} {median[name]:7.3f} s  {size / 1e6 / median[name]:8.0f} MB/s")
    ours, piped = median[from_file[0]], median["cat FILE | zelname --annotate"]
    print(f"     {from_file[0]} / cat time: {ours / median['cat']:.2f}  (information)")
    speedup = median["perl"] / ours
    met = speedup >= 20
    print(f"{'ok  ' if met else 'MISS'} perl / {from_file[0]}: {speedup:.1f}  (target >= 20)")
    file_first = piped / ours >= 1
    print(f"{'ok  ' if file_first else 'MISS'} cat FILE | zelname --annotate / {from_file[0]}: "
          f"{piped / ours:.2f}  (target >= 1)")
    return 0 if met and file_first else 1


if __name__ == "__main__":
    sys.exit(main())
