#!/usr/bin/env python3
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# Needs: python3
"""Runs the benchmark binary and prints its medians as ratios against the
baselines measured in the same run, with the targets they must meet.

usage: bench/ratios.py PATH/TO/zelutils_bench [REPETITIONS]
"""
import json
import subprocess
import sys


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__.strip())
    binary = sys.argv[1]
    repetitions = sys.argv[2] if len(sys.argv) == 3 else "15"
    run = subprocess.run(
        [binary, f"--benchmark_repetitions={repetitions}",
         "--benchmark_report_aggregates_only=true", "--benchmark_format=json"],
        check=True, capture_output=True, text=True)
    medians = {}
    for case in json.loads(run.stdout)["benchmarks"]:
        if case.get("aggregate_name") == "median":
            medians[case["run_name"]] = case

    def time(name):
        return medians[name]["real_time"]

    def rate(name):
        return medians[name]["items_per_second"]

    rows = [
        ("hit / bare map find", time("BM_Lookup/hit") / time("BM_BaselineMapFind"), "<=", 1.5),
        ("miss / bare snprintf", time("BM_Lookup/miss") / time("BM_BaselineSnprintf"), "<=", 1.3),
        ("4-thread / 1-thread hit throughput",
         rate("BM_Lookup/hit/real_time/threads:4") / rate("BM_Lookup/hit/real_time/threads:1"),
         ">=", 3.0),
        ("hit / bounds-checked array index",
         time("BM_Lookup/hit") / time("BM_BaselineArrayIndex"), None, None),
        ("formatter / bare snprintf", time("BM_Formatter") / time("BM_BaselineSnprintf"), None, None),
    ]
    missed = 0
    print(f"medians of {repetitions} repetitions")
    for name in sorted(medians):
        print(f"  {name:40s} {time(name):9.2f} ns")
    for label, ratio, op, target in rows:
        if op is None:
            print(f"{label:40s} {ratio:6.2f}")
            continue
        ok = ratio <= target if op == "<=" else ratio >= target
        missed += not ok
        print(f"{label:40s} {ratio:6.2f}  target {op} {target}  {'met' if ok else 'MISSED'}")
    sys.exit(1 if missed else 0)


if __name__ == "__main__":
    main()
