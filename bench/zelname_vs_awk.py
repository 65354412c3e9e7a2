#!/usr/bin/env python3
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# Needs: python3 awk cc
"""Decodes the same values with zelname and with the awk one-liner a user
would write instead, in the same run, beside a plain C loop that marks what
this machine can do at best (bench/zelname_floor.c, built by the first C
compiler found), and prints the medians and ratios with their targets:

- hits only: zelname's text mode at least 5x faster than awk; --json no
  slower per byte written than text mode; both modes on all the values within
  a 16 MiB address space;
- 30 % and 50 % misses, messages to a file: at least 5x awk with a miss
  branch, and text mode no slower than --json;
- one line of NUL bytes with --json within 8x the time of one line of 'a' of
  the same length (it writes 6x the bytes);
- one line of 512 MiB, text and --json: under 32 MiB of resident memory.

Exits 1 when a target is missed (a loaded machine can miss one).

usage: bench/zelname_vs_awk.py PATH/TO/zelname [VALUES [REPETITIONS]]
"""
import filecmp
import os
import random
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
MISS = "zelname: msg: no text for value "
AWK = ["awk", "-F\t", "NR==FNR{t[$1]=$2;next}{print t[$1]}"]
# The same with the branch a user adds for values without a text.
AWK_MISSES = ["awk", "-F\t", 'NR==FNR{t[$1]=$2;next} ($1 in t){print t[$1];next}'
              '{print "' + MISS + '" $1 > "/dev/stderr"}']

ADDRESS_SPACE = 16 << 20
LONG_LINE = 512 << 20
RESIDENT_LIMIT = 32 << 20
ESCAPED_LINE = 64 << 20


def limit_address_space():
    resource.setrlimit(resource.RLIMIT_AS, (ADDRESS_SPACE, ADDRESS_SPACE))


def run(argv, stdin_path, stdout_path=os.devnull, stderr_path=os.devnull, limited=False,
        statuses=(0,)):
    """Seconds of one run; with limited, in ADDRESS_SPACE bytes at most, and
    None when it did not fit."""
    with open(stdin_path, "rb") as stdin, open(stdout_path, "wb") as stdout, \
            open(stderr_path, "wb") as stderr:
        start = time.perf_counter()
        child = subprocess.Popen(argv, stdin=stdin, stdout=stdout, stderr=stderr,
                                 preexec_fn=limit_address_space if limited else None)
        status = child.wait()
        seconds = time.perf_counter() - start
    if status not in statuses and not limited:
        sys.exit(f"{argv[0]} exited with status {status}")
    return seconds if status in statuses else None


def peak_resident(argv, stdin_path):
    """(seconds, peak resident bytes) of one run, from the process's own
    VmHWM, read until it ends: the rusage of a child forked from this
    interpreter would count the interpreter's pages too."""
    peak = 0
    with open(stdin_path, "rb") as stdin:
        start = time.perf_counter()
        child = subprocess.Popen(argv, stdin=stdin, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        status = f"/proc/{child.pid}/status"
        while child.poll() is None:
            try:
                with open(status) as f:
                    for field in f:
                        if field.startswith("VmHWM:"):
                            peak = max(peak, int(field.split()[1]) * 1024)
            except (FileNotFoundError, ProcessLookupError, ValueError):
                pass
            time.sleep(0.002)
        seconds = time.perf_counter() - start
    return seconds, peak


def write_values(path, count, misses, rng, first, last):
    """count values, one per line: the table's from first to last, and a
    share of misses among the 77 values past the last."""
    with open(path, "w") as f:
        for start in range(0, count, 100_000):
            f.write("".join(f"{rng.randint(last + 1, last + 77) if rng.random() < misses else rng.randint(first, last)}\n"
                            for _ in range(min(100_000, count - start))))


def write_line(path, byte, size, end=b"\n"):
    block = byte * (1 << 20)
    with open(path, "wb") as f:
        for _ in range(size >> 20):
            f.write(block)
        f.write(end)


def build_floor(work):
    compiler = shutil.which("cc") or shutil.which("gcc") or shutil.which("clang")
    if compiler is None:
        sys.exit("no C compiler for the floor (cc, gcc or clang)")
    floor = os.path.join(work, "zelname_floor")
    subprocess.run([compiler, "-O2", "-o", floor, os.path.join(HERE, "zelname_floor.c")], check=True)
    return floor


def medians(cases, inputs, repetitions, stderr_path=os.devnull):
    """The median seconds of each case on its input, interleaved, so that
    drift hits every case alike."""
    samples = {name: [] for name in cases}
    for _ in range(repetitions):
        for name, argv in cases.items():
            samples[name].append(run(argv, inputs[name], stderr_path=stderr_path,
                                     statuses=(0, 1)))
    return {name: statistics.median(runs) for name, runs in samples.items()}


def same_output(a, b, values, work, what):
    """The two commands write the same stdout and stderr on values."""
    outputs = []
    for name, argv in (("a", a), ("b", b)):
        out, err = os.path.join(work, name + ".out"), os.path.join(work, name + ".err")
        run(argv, values, out, err, statuses=(0, 1))
        outputs.append((out, err))
    for left, right in zip(*outputs):
        if not filecmp.cmp(left, right, shallow=False):
            sys.exit(f"{what}: {' '.join(a[:1])} and {' '.join(b[:1])} disagree")
    for pair in outputs:
        for path in pair:
            os.remove(path)


def main():
    if len(sys.argv) not in (2, 3, 4):
        sys.exit(__doc__.strip())
    zelname = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 10_000_000
    repetitions = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    checks = []
    with tempfile.TemporaryDirectory() as work:
        rng = random.Random(1)
        table = os.path.join(work, "table")
        listing = subprocess.run([zelname, "--list", "msg"], check=True, capture_output=True, text=True)
        # The message values from the first to the last, as the table has them.
        listed = [int(row.split("\t")[1]) for row in listing.stdout.splitlines()]
        first, last = min(listed), max(listed)
        with open(table, "w") as f:
            f.writelines("\t".join(row.split("\t")[1:]) + "\n" for row in listing.stdout.splitlines())
        floor = [build_floor(work), table]
        values = {share: os.path.join(work, f"values{share}") for share in (0, 30, 50)}
        for share, path in values.items():
            write_values(path, count, share / 100, rng, first, last)

        # Hits only.
        out = os.path.join(work, "out")
        cases = {"awk": AWK + [table, "-"], "zelname": [zelname, "msg"],
                 "zelname --json": [zelname, "--json", "msg"], "C floor": floor}
        same_output(cases["zelname"], cases["awk"], values[0], work, "hits")
        same_output(cases["zelname"], floor, values[0], work, "hits")
        run(cases["zelname"], values[0], out)
        text_bytes = os.path.getsize(out)
        run(cases["zelname --json"], values[0], out)
        json_bytes = os.path.getsize(out)
        os.remove(out)
        median = medians(cases, {name: values[0] for name in cases}, repetitions)
        bounded = all(run(argv, values[0], limited=True) is not None
                      for argv in (cases["zelname"], cases["zelname --json"]))
        print(f"{count} values, hits only, {repetitions} runs each, medians:")
        for name in cases:
            print(f"  {name:16} {median[name]:7.3f} s")
        speedup = median["awk"] / median["zelname"]
        json_ratio = median["zelname --json"] / median["zelname"]
        byte_ratio = json_bytes / text_bytes
        checks += [
            (f"hits: awk / zelname: {speedup:.2f} (C floor: awk / floor {median['awk'] / median['C floor']:.2f})",
             speedup >= 5.0, ">= 5"),
            (f"hits: --json / text time: {json_ratio:.2f} for {byte_ratio:.2f}x the bytes",
             json_ratio <= byte_ratio, "time ratio <= byte ratio"),
            (f"hits: text and --json decode all {count} values in {ADDRESS_SPACE >> 20} MiB of address space",
             bounded, "both"),
        ]

        # Misses, their messages to a file.
        messages = os.path.join(work, "messages")
        for share in (30, 50):
            cases = {"awk": AWK_MISSES + [table, "-"], "zelname": [zelname, "msg"],
                     "zelname --json": [zelname, "--json", "msg"], "C floor": floor}
            same_output(cases["zelname"], cases["awk"], values[share], work, f"{share} % misses")
            same_output(cases["zelname"], floor, values[share], work, f"{share} % misses")
            median = medians(cases, {name: values[share] for name in cases}, repetitions, messages)
            print(f"{count} values, {share} % misses, messages to a file, medians:")
            for name in cases:
                print(f"  {name:16} {median[name]:7.3f} s")
            speedup = median["awk"] / median["zelname"]
            json_ratio = median["zelname --json"] / median["zelname"]
            checks += [
                (f"{share} % misses: awk / zelname: {speedup:.2f} "
                 f"(C floor: awk / floor {median['awk'] / median['C floor']:.2f})", speedup >= 5.0, ">= 5"),
                (f"{share} % misses: text / --json time: {1 / json_ratio:.2f}", json_ratio >= 1.0, "<= 1"),
            ]
        for path in values.values():
            os.remove(path)

        # Escaped bytes against copied ones, one line each.
        nul, letters = os.path.join(work, "nul"), os.path.join(work, "letters")
        write_line(nul, b"\0", ESCAPED_LINE, b"")
        write_line(letters, b"a", ESCAPED_LINE, b"")
        cases = {"NUL": [zelname, "--json", "msg"], "a": [zelname, "--json", "msg"]}
        median = medians(cases, {"NUL": nul, "a": letters}, repetitions)
        print(f"one line of {ESCAPED_LINE >> 20} MiB with --json, medians:")
        for name in cases:
            print(f"  {name:16} {median[name]:7.3f} s")
        escaped = median["NUL"] / median["a"]
        checks.append((f"NUL / 'a' line time with --json: {escaped:.2f}", escaped <= 8.0, "<= 8"))
        os.remove(nul)
        os.remove(letters)

        # One long line: memory stays flat.
        line = os.path.join(work, "line")
        write_line(line, b"0", LONG_LINE, b"5\n")
        for argv in ([zelname, "msg"], [zelname, "--json", "msg"]):
            seconds, resident = peak_resident(argv, line)
            checks.append((f"one {LONG_LINE >> 20} MiB line, {' '.join(argv[1:])}: "
                           f"{resident / (1 << 20):.1f} MiB resident, {seconds:.2f} s",
                           resident < RESIDENT_LIMIT, f"< {RESIDENT_LIMIT >> 20} MiB"))

    missed = 0
    for what, met, target in checks:
        print(f"{'ok  ' if met else 'MISS'} {what}  (target {target})")
        missed += not met
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
