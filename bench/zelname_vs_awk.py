#!/usr/bin/env python3
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
"""Decodes the same values with zelname and with the awk one-liner a user
would write instead, in the same run, and prints the medians and ratios with
their targets: zelname's text mode at least 2x faster than awk, --json no
slower per byte written than text mode, and memory flat in the number of
values: all of them decoded within a 16 MiB address space.
Exits 1 when a target is missed (a loaded machine can miss one).

usage: bench/zelname_vs_awk.py PATH/TO/zelname [VALUES [REPETITIONS]]
"""
import filecmp
import os
import random
import resource
import statistics
import subprocess
import sys
import tempfile
import time

AWK = ["awk", "-F\t", "NR==FNR{t[$1]=$2;next}{print t[$1]}"]


ADDRESS_SPACE = 16 << 20


def limit_address_space():
    resource.setrlimit(resource.RLIMIT_AS, (ADDRESS_SPACE, ADDRESS_SPACE))


def run(argv, stdin_path, stdout_path=os.devnull, limited=False):
    """Seconds one run takes; with limited, in ADDRESS_SPACE bytes at most."""
    with open(stdin_path, "rb") as stdin, open(stdout_path, "wb") as stdout:
        start = time.perf_counter()
        status = subprocess.run(argv, stdin=stdin, stdout=stdout, stderr=subprocess.DEVNULL,
                                preexec_fn=limit_address_space if limited else None).returncode
        seconds = time.perf_counter() - start
    if status != 0 and not limited:
        sys.exit(f"{argv[0]} exited with status {status}")
    return seconds if status == 0 else None


def main():
    if len(sys.argv) not in (2, 3, 4):
        sys.exit(__doc__.strip())
    zelname = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 10_000_000
    repetitions = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    with tempfile.TemporaryDirectory() as work:
        values = os.path.join(work, "values")
        table = os.path.join(work, "table")
        out = os.path.join(work, "out")
        listing = subprocess.run([zelname, "--list", "msg"], check=True, capture_output=True, text=True)
        # The message values from the first to the last, as the table has them.
        listed = [int(row.split("\t")[1]) for row in listing.stdout.splitlines()]
        first, last = min(listed), max(listed)
        rng = random.Random(1)
        with open(values, "w") as all_values:
            for start in range(0, count, 100_000):
                chunk = "".join(f"{rng.randint(first, last)}\n" for _ in range(min(100_000, count - start)))
                all_values.write(chunk)
        with open(table, "w") as f:
            f.writelines("\t".join(row.split("\t")[1:]) + "\n" for row in listing.stdout.splitlines())

        cases = {
            "awk": AWK + [table, "-"],
            "zelname": [zelname, "msg"],
            "zelname --json": [zelname, "--json", "msg"],
        }
        # The outputs must agree before their times mean anything.
        awk_out = os.path.join(work, "awk")
        run(cases["zelname"], values, out)
        run(cases["awk"], values, awk_out)
        if not filecmp.cmp(out, awk_out, shallow=False):
            sys.exit("zelname and awk disagree")
        text_bytes = os.path.getsize(out)
        os.remove(awk_out)
        run(cases["zelname --json"], values, out)
        json_bytes = os.path.getsize(out)
        os.remove(out)

        samples = {name: [] for name in cases}
        for _ in range(repetitions):  # interleaved, so drift hits every case alike
            for name, argv in cases.items():
                samples[name].append(run(argv, values))
        bounded = all(run(argv, values, limited=True) is not None
                      for argv in (cases["zelname"], cases["zelname --json"]))

    median = {name: statistics.median(runs) for name, runs in samples.items()}
    print(f"{count} values, {repetitions} runs each, medians:")
    for name in cases:
        print(f"  {name:16} {median[name]:7.3f} s")
    speedup = median["awk"] / median["zelname"]
    json_ratio = median["zelname --json"] / median["zelname"]
    byte_ratio = json_bytes / text_bytes

    checks = [
        (f"awk / zelname: {speedup:.2f}", speedup >= 2.0, ">= 2 (aim 3)"),
        (f"--json / text time: {json_ratio:.2f} for {byte_ratio:.2f}x the bytes",
         json_ratio <= byte_ratio, "time ratio <= byte ratio"),
        (f"text and --json decode all {count} values in {ADDRESS_SPACE >> 20} MiB of address space",
         bounded, "both"),
    ]
    missed = 0
    for what, met, target in checks:
        print(f"{'ok  ' if met else 'MISS'} {what}  (target {target})")
        missed += not met
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
