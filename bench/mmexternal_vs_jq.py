#!/usr/bin/env python3
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# Needs: python3 rsyslogd jq cc
"""Messages per second through rsyslog over loopback TCP, in one run: with
no modifier, with the least a modifier can do (mmexternal_floor.c, built
by the script, answering {} to every message), with `zelname --mmexternal`
and with the wrapper a user would write without it,
`zelname --annotate | jq -cR --unbuffered {msg:.}` (run by /bin/sh); first
with one worker thread (one modifier process), then with four
(queue.workerThreads=4). Each rsyslogd is the script's own (`rsyslogd -n`,
a private work folder, imtcp on a free port of 127.0.0.1, omfile writing
%msg%), with docs/zelname-rsyslog.conf included as the documents give it,
only the binary put in, so the figures are the documented configuration's.
The messages are bench/make_log.py's lines. One message first starts the
modifier; then the clock runs from the connection to the last record in
the output. Every output is checked: the modifiers' must be what
`zelname --annotate` makes of the messages, the floor's and the plain
run's the messages as they came. Prints the medians and the ratios with
their targets, with one worker: zelname at least 0.7x the floor's rate and
at least 2x the wrapper's. Exits 1 when a target is missed (a loaded
machine can miss one).

usage: bench/mmexternal_vs_jq.py [--check-only] PATH/TO/zelname [THOUSANDS [REPETITIONS]]
  (default 200 thousand messages, each case 3 times, interleaved; the
  figures of bench/README.md are of 200 7;
  --check-only runs each case once and checks its output, timing nothing,
  for the tests, and exits 77 without rsyslogd or jq)
"""
import os
import shlex
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True
from annotate_vs_perl import HERE, arguments  # noqa: E402

SNIPPET = os.path.join(HERE, os.pardir, "docs", "zelname-rsyslog.conf")
DOCUMENTED = '"/usr/bin/zelname --mmexternal=msg"'
# Bounds for every wait: a run that stalls fails instead of hanging, as
# soon as its output has not grown for STALL seconds.
BOUND, STALL = 300, 10


def build_floor(work):
    compiler = shutil.which("cc") or shutil.which("gcc") or shutil.which("clang")
    if compiler is None:
        sys.exit("no C compiler for the floor (cc, gcc or clang)")
    floor = os.path.join(work, "mmexternal_floor")
    # The project's warnings, as errors: the floor is code of the tree too.
    subprocess.run([compiler, "-O2", "-Wall", "-Wextra", "-Wpedantic", "-Werror", "-o", floor,
                    os.path.join(HERE, "mmexternal_floor.c")], check=True)
    return floor


def write_wrapper(work, zelname):
    """The wrapper's pipeline as a script for /bin/sh: rsyslog (8.2302)
    splits binary= at every blank and passes quotes on as they are, so
    /bin/sh -c 'PIPELINE' in binary= gives sh a cut pipeline. The processes
    are the same: sh, zelname --annotate and jq."""
    wrapper = os.path.join(work, "jq_wrapper.sh")
    with open(wrapper, "w", encoding="utf-8") as f:
        f.write(f"{shlex.quote(zelname)} --annotate | jq -cR --unbuffered '{{msg:.}}'\n")
    return wrapper


def write_messages(work, count):
    """LF-framed syslog messages of make_log.py's lines, and their %msg%s."""
    log = os.path.join(work, "log")
    # make_log.py's lines are about 90 bytes: a tenth of a MB per thousand.
    subprocess.run([sys.executable, os.path.join(HERE, "make_log.py"), log,
                    str(max(1, count // 9000 + 1))], check=True)
    frames, msgs = bytearray(), bytearray()
    with open(log, "rb") as f:
        for _, line in zip(range(count), f):
            frames += b"<13>Jan  4 03:00:00 host zel: " + line
            msgs += b" " + line
    os.remove(log)
    return bytes(frames), bytes(msgs)


class Daemon:
    """An rsyslogd of the script's own: NAME's folder, BINARY the snippet's
    modifier (None: no modifier), WORKERS threads on the ruleset's queue."""

    def __init__(self, work, name, binary, workers, rsyslogd):
        self.dir = os.path.join(work, name)
        os.makedirs(os.path.join(self.dir, "spool"))
        self.out = os.path.join(self.dir, "out")
        call = ""
        include = ""
        if binary is not None:
            with open(SNIPPET, encoding="utf-8") as f:
                snippet = f.read()
            if DOCUMENTED not in snippet:
                sys.exit(f"{SNIPPET}: no binary={DOCUMENTED} to put the modifier in")
            with open(os.path.join(self.dir, "snippet.conf"), "w", encoding="utf-8") as f:
                f.write(snippet.replace(DOCUMENTED, '"' + binary + '"'))
            include = f'include(file="{self.dir}/snippet.conf")'
            call = "call zelname"
        conf = os.path.join(self.dir, "rsyslog.conf")
        port_file = os.path.join(self.dir, "port")
        with open(conf, "w", encoding="utf-8") as f:
            f.write(f"""global(workDirectory="{self.dir}/spool")
module(load="imtcp")
input(type="imtcp" address="127.0.0.1" port="0" listenPortFileName="{port_file}" ruleset="in")
{include}
template(name="record" type="string" string="%msg%\\n")
ruleset(name="in" queue.type="LinkedList" queue.workerThreads="{workers}"
        queue.workerThreadMinimumMessages="100") {{
  {call}
  action(type="omfile" file="{self.out}" template="record")
}}
""")
        self.stderr = open(os.path.join(self.dir, "stderr"), "wb")
        self.proc = subprocess.Popen([rsyslogd, "-n", "-f", conf, "-i",
                                      os.path.join(self.dir, "rsyslogd.pid")],
                                     stdin=subprocess.DEVNULL, stdout=self.stderr,
                                     stderr=self.stderr)
        deadline = time.monotonic() + BOUND
        while not (os.path.exists(port_file) and os.path.getsize(port_file) > 0):
            if self.proc.poll() is not None or time.monotonic() > deadline:
                self.stop()
                sys.exit(f"{name}: rsyslogd did not listen: {self.errors()}")
            time.sleep(0.01)
        with open(port_file, encoding="ascii") as f:
            self.port = int(f.read())

    def errors(self):
        with open(os.path.join(self.dir, "stderr"), "rb") as f:
            return f.read()[-1000:].decode(errors="replace").strip()

    def send(self, data):
        with socket.create_connection(("127.0.0.1", self.port)) as s:
            s.sendall(data)

    def wait_output(self, size):
        """Until the output holds size bytes; False once it stalls."""
        now = time.monotonic()
        deadline, grew, last = now + BOUND, now, -1
        while True:
            try:
                got = os.path.getsize(self.out)
            except FileNotFoundError:
                got = 0
            if got >= size:
                return True
            now = time.monotonic()
            if got != last:
                grew, last = now, got
            if now > deadline or now - grew > STALL:
                return False
            time.sleep(0.001)

    def stop(self):
        self.proc.send_signal(signal.SIGTERM)
        try:
            self.proc.wait(BOUND)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.stderr.close()


def measure(work, title, binary, workers, rsyslogd, frames, want, warm_up, plain):
    """Messages per second of one rsyslogd over frames, its output checked
    against want (the warm-up message's record first); a decoder's output
    that is plain (the messages as they came) added no text."""
    name = "".join(c if c.isalnum() else "_" for c in title)
    daemon = Daemon(work, name, binary, workers, rsyslogd)
    try:
        daemon.send(warm_up[0])
        if not daemon.wait_output(len(warm_up[1])):
            sys.exit(f"{title}: the first message did not come through: {daemon.errors()}")
        start = time.monotonic()
        daemon.send(frames)
        done = daemon.wait_output(len(warm_up[1]) + len(want))
        elapsed = time.monotonic() - start
    finally:
        daemon.stop()
    with open(daemon.out, "rb") as f:
        got = f.read()
    if not done or got != warm_up[1] + want:
        # Records of several workers come in any order, but each must be there once.
        if not done or sorted(got.split(b"\n")) != sorted((warm_up[1] + want).split(b"\n")):
            sys.exit(f"{title}: rsyslogd's output is not what it must be"
                     f" ({len(got)} bytes, not {len(warm_up[1]) + len(want)}): {daemon.errors()}")
    if plain is not None and sorted(got.split(b"\n")) == sorted((warm_up[1] + plain).split(b"\n")):
        sys.exit(f"{title}: no text added to the messages")
    shutil.rmtree(daemon.dir)
    return (frames.count(b"\n")) / elapsed


def main():
    check_only, zelname, thousands, repetitions = arguments(__doc__, 200)
    rsyslogd = shutil.which("rsyslogd") or "/usr/sbin/rsyslogd"
    missing = [tool for tool, path in (("rsyslogd", rsyslogd), ("jq", shutil.which("jq")))
               if path is None or not os.access(path, os.X_OK)]
    if missing:
        print(f"skipped: {' and '.join(missing)} not found")
        return 77 if check_only else 1
    zelname = os.path.abspath(zelname)
    count = thousands * 1000
    with tempfile.TemporaryDirectory() as work:
        floor = build_floor(work)
        frames, msgs = write_messages(work, count)
        annotated = subprocess.run([zelname, "--annotate"], input=msgs, capture_output=True,
                                   check=True).stdout
        warm_up = (b"<13>Jan  4 03:00:00 host zel: warm up\n", b" warm up\n")
        cases = {
            "no modifier": (None, msgs, None),
            "{} floor": (floor, msgs, None),
            "zelname --mmexternal": (zelname + " --mmexternal", annotated, msgs),
            "jq wrapper": ("/bin/sh " + write_wrapper(work, zelname), annotated, msgs),
        }
        rates = {(name, workers): [] for name in cases for workers in (1, 4)}
        for _ in range(1 if check_only else repetitions):  # interleaved
            for workers in (1, 4):
                for name, (binary, want, plain) in cases.items():
                    rates[name, workers].append(
                        measure(work, f"{name}, {workers} worker(s)", binary, workers,
                                rsyslogd, frames, want, warm_up, plain))
    if check_only:
        print(f"rsyslogd's output through each modifier, {count} messages, 1 and 4 workers, "
              "as zelname --annotate makes it")
        return 0
    median = {key: statistics.median(runs) for key, runs in rates.items()}
    print(f"{count} messages, {repetitions} runs each, medians (messages/s):")
    for workers in (1, 4):
        for name in cases:
            print(f"  {workers} worker{'s' if workers > 1 else ' '} {name:22} "
                  f"{median[name, workers]:10.0f}")
    ours = median["zelname --mmexternal", 1]
    to_floor, to_jq = ours / median["{} floor", 1], ours / median["jq wrapper", 1]
    met_floor, met_jq = to_floor >= 0.7, to_jq >= 2
    print(f"{'ok  ' if met_floor else 'MISS'} zelname --mmexternal / the floor: {to_floor:.2f}"
          "  (target >= 0.7)")
    print(f"{'ok  ' if met_jq else 'MISS'} zelname --mmexternal / the jq wrapper: {to_jq:.2f}"
          "  (target >= 2)")
    # What no modifier that waits for its input can pass here: the round
    # trips cost more than the modifier's work on a machine slow to wake a
    # waiting process.
    print(f"     the floor / the jq wrapper: {median['{} floor', 1] / median['jq wrapper', 1]:.2f}"
          "  (the most any modifier reaches on this machine)")
    ours4 = median["zelname --mmexternal", 4]
    print(f"     4 workers: zelname / the floor {ours4 / median['{} floor', 4]:.2f}, "
          f"zelname / the jq wrapper {ours4 / median['jq wrapper', 4]:.2f}")
    return 0 if met_floor and met_jq else 1


if __name__ == "__main__":
    sys.exit(main())
