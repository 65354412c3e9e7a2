#!/usr/bin/env python3
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# Needs: python3 jq
"""Annotates the same synthetic log of JSON lines with
`zelname --annotate --json --only cmd rat subtype`, with the jq program a
user would write instead (the same rule as closely as jq has it, the table of
`zelname --list --json` built once, before the lines) and with text-mode
`zelname --annotate --only cmd rat subtype`, in the same run. The log is
bench/make_log.py's, each line rewritten as a compact JSON object (its time,
ids, level and tag as members, its fields as number members, or its
message as a string whose fields the text rule annotates), some with the
fields as strings ("cmd":"5", as the journal writes them), nested in an
object or in an array, already annotated, or with fractions. Checks that
zelname and jq write the same bytes, then prints the medians and the ratios
with their targets: zelname --json at least 50x faster than jq, and at least
half as fast as text mode; and the resident memory of one line of a 256 MiB
string member between two fields (the process's own VmHWM), under 32 MiB.
Exits 1 when a target is missed (a loaded machine can miss one).

usage: bench/annotate_json_vs_jq.py [--check-only] PATH/TO/zelname [MEGABYTES [REPETITIONS]]
  (default 32 MB of log, jq timed 3 times and zelname 5 times as often;
  --check-only compares the outputs and times nothing, for the tests, and
  exits 77 without jq)
"""
import filecmp
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

# The perl benchmark's helpers, imported from beside this script, leaving
# no bytecode in the tree.
sys.dont_write_bytecode = True
from annotate_vs_perl import HERE, KEYS, arguments, run  # noqa: E402
from zelname_vs_awk import peak_resident  # noqa: E402

# The rule: a member of a key, at any depth, whose value is an integer or a
# string of a number as zelname reads one (sign, decimal or 0x digits), in
# the 32-bit range, with a text, gets "KEY_text" right after it, unless the
# next member is named so already; and each string value's fields, as text
# mode finds them (the perl benchmark's expression, on the decoded string),
# get "(TEXT)" unless it follows already. jq has no syntax of its own for
# numbers: 5.0 and 5 are alike to it, so the log's fractions are not whole
# numbers.
JQ = r"""
def hex: explode | reduce .[] as $c (0; . * 16 + (if $c >= 97 then $c - 87 elif $c >= 65 then $c - 55 else $c - 48 end));
def num:
  if type == "number" then (if . == floor then . else null end)
  elif type == "string" and test("^[+-]?(0[xX][0-9a-fA-F]+|[0-9]+)$") then
    (ltrimstr("+") | ltrimstr("-") | ltrimstr("0x") | ltrimstr("0X")) as $d
    | if test("^[+-]?0[xX]") then ($d | hex) else ($d | tonumber) end
  else null end;
def signed($s): if ($s | type) == "string" and ($s | startswith("-")) then -. else . end;
def fields($texts; $keys):
  gsub("(?<all>(?:(?<![A-Za-z0-9_])(?<k1>KEYS)[ \t]*[=:]|(?<q>[\"'])(?<k2>KEYS)\\k<q>[ \t]*:)[ \t]*(?:(?<q2>[\"'])(?<n1>[+-]?(?:0[xX][0-9A-Fa-f]+|[0-9]+))\\k<q2>|(?<n2>[+-]?(?:0[xX][0-9A-Fa-f]+|[0-9]+))))(?![A-Za-z0-9_])(?![.:/-][0-9])(?=(?<after>\\([^()]*\\))|)";
    (.n1 // .n2) as $s | ($s | num | signed($s)) as $n | $keys[.k1 // .k2] as $kind
    | (if $n != null and $n >= -2147483648 and $n <= 2147483647 then $texts["\($kind) \($n)"] else null end) as $x
    | .all + (if $x != null and .after != "(\($x))" then "(\($x))" else "" end));
def annotate($texts; $keys):
  if type == "object" then
    to_entries as $e
    | reduce range(0; $e | length) as $i ([];
        . + [$e[$i] | .value |= annotate($texts; $keys)]
        + ($e[$i] as $m | $keys[$m.key] as $kind
           | if $kind != null and ($e[$i + 1].key // null) != "\($m.key)_text" then
               ($m.value | num | if . != null then signed($m.value) else . end) as $n
               | if $n != null and $n >= -2147483648 and $n <= 2147483647
                 then $texts["\($kind) \($n)"] as $x
                      | if $x != null then [{key: "\($m.key)_text", value: $x}] else [] end
                 else [] end
             else [] end))
    | from_entries
  elif type == "array" then map(annotate($texts; $keys))
  elif type == "string" then fields($texts; $keys)
  else . end;
($t[0] | map({key: "\(.kind) \(.value)", value: .text}) | from_entries) as $texts
| inputs | annotate($texts; $keys)
"""

LINE = re.compile(r"(\S+ \S+) +(\d+) +(\d+) (\w) (\w+): (.*)")
FIELD = re.compile(r"(\w+)=(\S*)")


def jsonify(path, texts):
    """Rewrites make_log.py's log at path as JSON lines."""
    with open(path, encoding="ascii") as log, open(path + ".json", "w", encoding="ascii") as out:
        for number, line in enumerate(log, 1):
            time, pid, tid, level, tag, rest = LINE.match(line.rstrip("\n")).groups()
            doc = {"time": time, "pid": int(pid), "tid": int(tid), "level": level, "tag": tag}
            words = rest.split(" ")
            fields = {}
            if all(FIELD.fullmatch(w) for w in words[1:]) and len(words) > 1 and "=" in rest:
                doc["msg"] = words[0]
                for word in words[1:]:
                    key, value = FIELD.fullmatch(word).groups()
                    if re.fullmatch(r"-?[0-9]+", value) and number % 3 != 0:
                        value = int(value)
                    if number % 13 == 0 and key in KEYS:
                        value = 1.5
                    fields[key] = value
                    if number % 11 == 0 and key in KEYS and isinstance(value, int):
                        text = texts.get((key, value))
                        if text is not None:
                            fields[key + "_text"] = text
            else:
                doc["msg"] = rest
            if fields and number % 5 == 0:
                doc["event"] = fields
            elif fields and number % 7 == 0:
                doc["fields"] = [{k: v} for k, v in fields.items()]
            else:
                doc.update(fields)
            out.write(json.dumps(doc, separators=(",", ":")) + "\n")
    os.replace(path + ".json", path)


def main():
    check_only, zelname, megabytes, repetitions = arguments(__doc__, 32)
    if shutil.which("jq") is None:
        print("skipped: jq not found")
        return 77 if check_only else 1
    with tempfile.TemporaryDirectory() as work:
        log = os.path.join(work, "log")
        table = os.path.join(work, "texts.json")
        with open(table, "wb") as f:
            subprocess.run([zelname, "--list", "--json"], stdout=f, check=True)
        with open(table, encoding="utf-8") as f:
            texts = {(row["kind"], row["value"]): row["text"] for row in json.load(f)}
        # make_log.py's megabytes grow by 80 % as JSON.
        subprocess.run([sys.executable, os.path.join(HERE, "make_log.py"), log,
                        str(max(1, megabytes * 10 // 18))], check=True)
        jsonify(log, texts)
        keys = json.dumps({key: key for key in KEYS})
        cases = {
            "zelname --annotate --json": [zelname, "--annotate", "--json", "--only"] + KEYS,
            "zelname --annotate": [zelname, "--annotate", "--only"] + KEYS,
            "jq": ["jq", "-nc", "--slurpfile", "t", table, "--argjson", "keys", keys, JQ.replace("KEYS", "|".join(KEYS))],
        }
        ours, theirs = os.path.join(work, "zelname.out"), os.path.join(work, "jq.out")
        run(cases["zelname --annotate --json"], log, ours)
        run(cases["jq"], log, theirs)
        if not filecmp.cmp(ours, theirs, shallow=False):
            sys.exit("zelname --annotate --json and jq disagree")
        size = os.path.getsize(log)
        grown = os.path.getsize(ours) - size
        if grown <= 0:
            sys.exit("zelname --annotate --json added nothing to the log")
        os.remove(theirs)
        os.remove(ours)
        if check_only:
            print(f"zelname --annotate --json and jq agree on {size} bytes of JSON lines")
            return 0

        # Flat memory: one line of a 256 MiB string member between two
        # fields, through zelname --annotate --json alone.
        line = os.path.join(work, "line")
        with open(line, "wb") as f:
            f.write(b'{"rat":1,"s":"')
            for _ in range(256):
                f.write(b"x" * (1 << 20))
            f.write(b'","cmd":5}\n')
        peak = peak_resident(cases["zelname --annotate --json"], line)[1] / (1 << 20)
        os.remove(line)

        samples = {name: [] for name in cases}
        for _ in range(repetitions):  # interleaved, so drift hits every case alike
            samples["jq"].append(run(cases["jq"], log))
            for _ in range(5):
                for name in ("zelname --annotate --json", "zelname --annotate"):
                    samples[name].append(run(cases[name], log))

    median = {name: statistics.median(runs) for name, runs in samples.items()}
    print(f"{size / 1e6:.0f} MB of JSON lines ({grown / 1e6:.1f} MB of members and texts added), "
          f"jq {repetitions} runs, zelname {5 * repetitions} runs each, medians:")
    for name in cases:
        print(f"  {name:26} {median[name]:7.3f} s  {size / 1e6 / median[name]:8.1f} MB/s")
    json_time, text_time = median["zelname --annotate --json"], median["zelname --annotate"]
    versus_jq = median["jq"] / json_time
    versus_text = text_time / json_time
    met_jq, met_text, met_memory = versus_jq >= 50, versus_text >= 0.5, peak < 32
    print(f"{'ok  ' if met_jq else 'MISS'} jq / zelname --annotate --json: {versus_jq:.1f}  (target >= 50)")
    print(f"{'ok  ' if met_text else 'MISS'} zelname --annotate / zelname --annotate --json time: "
          f"{versus_text:.2f}  (target >= 0.5)")
    print(f"{'ok  ' if met_memory else 'MISS'} one 256 MiB string member: resident memory "
          f"{peak:.1f} MiB  (target < 32)")
    return 0 if met_jq and met_text and met_memory else 1


if __name__ == "__main__":
    sys.exit(main())
