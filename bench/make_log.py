#!/usr/bin/env python3
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# Needs: python3
"""Writes a synthetic logcat-style log for the --annotate benchmark, the same
bytes for the same arguments (a fixed seed): about half the lines carry cmd=,
rat= and subtype= fields, one value in ten of those has no text (or is
written the way no field is), and the others carry fields of other names.

usage: bench/make_log.py OUTPUT [MEGABYTES [SEED]]   (default 256 MB, seed 1)
"""
import random
import sys

TAGS = ["ZelService", "ZelRouter", "ZelPolicy", "WifiStateMachine", "Netd", "ConnectivityService"]
LEVELS = "VDIWE"
VERBS = ["handle", "queue", "reply to", "drop", "retry", "log"]
# Field values with a text for these three kinds (as the library has them);
# anything else is a value without one.
RANGES = {"cmd": (1, 28), "rat": (0, 4), "subtype": (0, 21)}
OTHER = ["uid", "pid", "len", "mtu", "seq", "flags", "netId", "score"]
# Lines of no field at all, and near misses a field scanner must leave alone.
PLAIN = [
    "interface wlan0 link up, carrier on",
    "dns resolver timeout after 5000 ms",
    "scan results: 12 networks, strongest -48 dBm",
    "xcmd=1 rat=1ms subtype=lte cmd= (not fields)",
    "battery level 87%, charging over usb",
]


def value(rng, kind):
    low, high = RANGES[kind]
    roll = rng.random()
    if roll < 0.1:  # no text: past the end, negative, or not a number at all
        return rng.choice([str(high + 1 + rng.randrange(50)), "-" + str(rng.randrange(1, 9)),
                           "%dms" % rng.randrange(10), "0x%x" % (high + 100)])
    number = rng.randint(low, high)
    return ("0x%x" % number) if roll > 0.95 else str(number)


def line(rng, number):
    stamp = "12-23 %02d:%02d:%02d.%03d %5d %5d %s %s: " % (
        number // 3600000 % 24, number // 60000 % 60, number // 1000 % 60, number % 1000,
        rng.randrange(100, 30000), rng.randrange(100, 30000), rng.choice(LEVELS), rng.choice(TAGS))
    if rng.random() < 0.5:
        fields = ["%s=%s" % (kind, value(rng, kind)) for kind in RANGES if rng.random() < 0.8]
        fields.insert(rng.randrange(len(fields) + 1), "%s=%d" % (rng.choice(OTHER), rng.randrange(100000)))
        return stamp + rng.choice(VERBS) + " " + " ".join(fields) + "\n"
    if rng.random() < 0.5:
        return stamp + rng.choice(PLAIN) + "\n"
    return stamp + "state %s=%d %s=%d\n" % (rng.choice(OTHER), rng.randrange(1000),
                                             rng.choice(OTHER), rng.randrange(1000))


def main():
    if len(sys.argv) not in (2, 3, 4):
        sys.exit(__doc__.strip())
    size = int(sys.argv[2]) << 20 if len(sys.argv) > 2 else 256 << 20
    rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 1)
    written = 0
    number = 0
    with open(sys.argv[1], "w", encoding="ascii", newline="\n") as out:
        while written < size:
            block = "".join(line(rng, number + i) for i in range(10000))
            number += 10000
            out.write(block)
            written += len(block)


if __name__ == "__main__":
    main()
