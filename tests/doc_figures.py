#!/usr/bin/env python3
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
"""Holds the figures of the documents to the data they describe.

usage: doc_figures.py SOURCE_DIR             check the documents of that tree
       doc_figures.py --self-test SOURCE_DIR plant a stale figure in each
                                             place and require its rejection

The data: tests/data/display_texts.tsv (the texts), src/kinds.h (the kinds)
and tests/packages.sh (the suites and their packages). The figures: the
README's "API at a glance" table (enumeration, lookup, KIND, the values with
a text, the examples), every count of texts, rows, allocations, kinds,
enumerations, tables, suites and packages in README.md, CONTRIBUTING.md,
tests/README.md and bench/README.md, the kind lists zelname prints, each
`$ zelname KIND VALUE...` example with its output, and the message values
bench/README.md names. Each problem is one line, FILE:LINE first, saying what
to write there.
"""
import os
import re
import subprocess
import sys

DOCS = ("README.md", "CONTRIBUTING.md", "tests/README.md", "bench/README.md")
TRANSCRIPTION = "tests/data/display_texts.tsv"
KINDS = "src/kinds.h"
WORDS = {w: n for n, w in enumerate(
    "zero one two three four five six seven eight nine ten eleven twelve".split())}


def read_data(source, texts=None, kinds=None):
    """The facts, from the tree (or from the texts given, for the self-test)."""
    if texts is None:
        with open(os.path.join(source, TRANSCRIPTION), encoding="utf-8") as f:
            texts = f.read()
    if kinds is None:
        with open(os.path.join(source, KINDS), encoding="utf-8") as f:
            kinds = f.read()
    rows = []
    for line in texts.splitlines():
        kind, value, text = line.split("\t")
        rows.append((kind, int(value), text))
    kind_rows = re.findall(r"^\s*X\((\w+), *(\w+), *(\w+), *(\w+)\)", kinds, re.M)

    def packages(*args):
        run = subprocess.run(["bash", os.path.join(source, "tests/packages.sh"), *args],
                             check=True, capture_output=True, text=True)
        return run.stdout.split()

    return {
        "rows": rows,
        "kinds": [k[0] for k in kind_rows],
        "enums": {k[0]: k[1] for k in kind_rows},
        "lookups": {k[0]: k[2] for k in kind_rows},
        "suites": packages("--suites"),
        "all_packages": packages("all"),
        "build_packages": packages("build"),
    }


def ranges(values):
    """1 2 3 5 20 21 as '1 to 3, 5, 20, 21': runs of three or more as 'A to B'."""
    values = sorted(values)
    parts, start = [], 0
    for i in range(1, len(values) + 1):
        if i == len(values) or values[i] != values[i - 1] + 1:
            run = values[start:i]
            parts += [f"{run[0]} to {run[-1]}"] if len(run) >= 3 else [str(v) for v in run]
            start = i
    return ", ".join(parts)


def number(word):
    return WORDS.get(word.lower(), None) if not word.isdigit() else int(word)


def zelname_line(data, kind, value):
    """What zelname prints for VALUE of KIND, or None for an input it refuses."""
    texts = {v: t for k, v, t in data["rows"] if k == kind}
    match = re.fullmatch(r"([+-]?)(0[xX][0-9a-fA-F]+|[0-9]+)", value)
    if match:
        n = int(match.group(2), 16 if match.group(2)[1:2] in "xX" else 10)
        n = -n if match.group(1) == "-" else n
        return texts.get(n, f"zelname: {kind}: no text for value {value}")
    if value[0] in "+-" or value[0].isdigit():
        return None
    numbers = {t: v for v, t in texts.items()}
    return str(numbers[value]) if value in numbers else \
        f"zelname: {kind}: no value has the text '{value}'"


def check(docs, data):
    problems, checked = [], []
    total = len(data["rows"])
    kinds = data["kinds"]

    def say(doc, offset, wrong, right, source):
        if wrong is None:
            checked.append(doc)
            return
        line = docs[doc].count("\n", 0, offset) + 1
        said = " ".join(f"{doc}:{line}: says {wrong}, {source} gives {right}: change {doc}".split())
        problems.append(said)

    counts = [
        (r"\b(\d+)\s+(?:display\s+)?(?:texts|rows)\b", total, TRANSCRIPTION),
        (r"\b(\d+)\s+(?:small\s+)?allocations\b", total, TRANSCRIPTION),
        (r"\btotal\s+\((\d+)\)", total, TRANSCRIPTION),
        (r"\b(\w+)\s+(?:protocol\s+)?(?:enumerations|kinds|tables)\b", len(kinds), KINDS),
        (r"\b(\d+)\s+suites\b", len(data["suites"]), "tests/packages.sh --suites"),
        (r"\b(\d+)\s+packages\b", len(data["all_packages"]), "tests/packages.sh all"),
    ]
    for doc, text in docs.items():
        for pattern, right, source in counts:
            for m in re.finditer(pattern, text):
                n = number(m.group(1))
                if n is not None:
                    say(doc, m.start(1), m.group(1) if n != right else None, right, source)
        for m in re.finditer(r"\(one of: ([a-z ]+)\)|KIND: ((?:[a-z]+ )*[a-z]+)$", text, re.M):
            listed = (m.group(1) or m.group(2)).split()
            say(doc, m.start(), " ".join(listed) if listed != kinds else None, " ".join(kinds), KINDS)
        for m in re.finditer(r"\bmessage values \((-?\d+) to (-?\d+)", text):
            values = [v for k, v, _ in data["rows"] if k == "msg"]
            stale = (int(m.group(1)), int(m.group(2))) != (min(values), max(values))
            say(doc, m.start(1), f"{m.group(1)} to {m.group(2)}" if stale else None,
                f"{min(values)} to {max(values)}", TRANSCRIPTION)
        # A console example: `$ zelname [KIND VALUE...]`, then its output lines.
        for m in re.finditer(r"^\$ zelname ([a-z]+)((?: [^ \n|<>-][^ \n|<>]*)+)\n((?:[^$`\n].*\n)*)",
                             text, re.M):
            kind, values, shown = m.group(1), m.group(2).split(), m.group(3).splitlines()
            if kind not in kinds:
                continue
            want = [zelname_line(data, kind, v) for v in values]
            if None not in want:
                say(doc, m.start(),
                    f"`{m.group(0).splitlines()[0]}` prints {shown}" if want != shown else None,
                    want, TRANSCRIPTION)

    # tests/README.md's table of suites: every suite, in the order they run.
    section = docs["tests/README.md"].find("\n## Suites\n")
    listed = re.findall(r"^\| `([\w-]+)` \|", docs["tests/README.md"][section:].split("\n## ")[1], re.M) \
        if section >= 0 else []
    say("tests/README.md", max(section, 0) + 1,
        f"the suites {' '.join(listed)}" if listed != data["suites"] else None,
        " ".join(data["suites"]), "tests/packages.sh --suites")

    readme = docs["README.md"]
    build = re.search(r"build tools \(`([^`]*)`", readme)
    if not build:
        problems.append("README.md: no \"build tools (`...`)\" list of the build packages")
    else:
        say("README.md", build.start(1),
            build.group(1) if build.group(1).split() != data["build_packages"] else None,
            " ".join(data["build_packages"]), "tests/packages.sh build")
    # The API table: one row a kind, in the order of src/kinds.h.
    table = list(re.finditer(r"^\| [^|`]+ \| `(\w+)` \| `ZelUtils::(\w+)` \| `(\w+)` \| ([^|]+) \| ([^|]+) \|$",
                             readme, re.M))
    listed = [m.group(3) for m in table]
    say("README.md", table[0].start() if table else 0,
        f"the API table's kinds {listed}" if listed != kinds else None, kinds, KINDS)
    for m in table:
        kind = m.group(3)
        if kind not in kinds:
            continue
        stale = (m.group(1), m.group(2)) != (data["enums"][kind], data["lookups"][kind])
        say("README.md", m.start(1), f"{m.group(1)} and {m.group(2)}" if stale else None,
            f"{data['enums'][kind]} and {data['lookups'][kind]}", KINDS)
        texts = {v: t for k, v, t in data["rows"] if k == kind}
        stale = m.group(4).strip() != ranges(texts)
        say("README.md", m.start(4), f"{kind}'s values {m.group(4).strip()!r}" if stale else None,
            repr(ranges(texts)), TRANSCRIPTION)
        for example in re.finditer(r"(-?\d+): `([^`]*)`", m.group(5)):
            value, text = int(example.group(1)), example.group(2)
            say("README.md", m.start(5) + example.start(),
                f"{kind} {value}: {text!r}" if texts.get(value) != text else None,
                repr(texts.get(value, "no text")), TRANSCRIPTION)
    return problems, checked


def load(source):
    docs = {}
    for doc in DOCS:
        with open(os.path.join(source, doc), encoding="utf-8") as f:
            docs[doc] = f.read()
    return docs


# Each planted fault: the document, the text replaced, its replacement. The
# check must then name that document at the line of the replacement.
PLANTED = [
    ("README.md", "| 1 to 28 |", "| 1 to 27 |"),
    ("README.md", "| 0 to 15, 20, 21 |", "| 0 to 15, 20 |"),
    ("README.md", "6: `ZEL_REQUEST_BRING_RAT_UP_MSG`", "6: `ZEL_REQUEST_BRING_RAT_DOWN_MSG`"),
    ("README.md", "`ZelUtils::getZelRatStr` | `rat`", "`ZelUtils::getZelRatSubTypeStr` | `rat`"),
    ("README.md", "| `rat` |", "| `ret` |"),
    ("README.md", "all 92 display texts", "all 91 display texts"),
    ("README.md", "(92 small", "(93 small"),
    ("README.md", "the 14 suites", "the 13 suites"),
    ("README.md", "(32 packages", "(31 packages"),
    ("README.md", "`cmake make ninja-build g++", "`cmake make g++"),
    ("README.md", "$ zelname cmd 1 29", "$ zelname cmd 1 28"),
    ("README.md", "$ zelname msg 6 0x13", "$ zelname msg 6 0x14"),
    ("README.md", "one of: cmd msg state rat subtype ret)", "one of: cmd msg state rat subtype)"),
    ("CONTRIBUTING.md", "six enumerations", "five enumerations"),
    ("tests/README.md", "the 92\ndisplay texts", "the 90\ndisplay texts"),
    ("tests/README.md", "\n## Suites\n", "\n## Suites\n\n| `arm64` | a suite that is not in suites.tsv |\n"),
    ("bench/README.md", "exactly 92 allocations", "exactly 28 allocations"),
    ("bench/README.md", "(1 to 22,", "(1 to 21,"),
]


def self_test(source):
    failed = 0
    docs, data = load(source), read_data(source)
    if check(docs, data)[0]:
        print("FAIL  the tree itself does not pass; run doc_figures.py on it first")
        return 1
    for doc, old, new in PLANTED:
        if old not in docs[doc]:
            print(f"FAIL  {doc} no longer has {old!r}: update the planted fault")
            failed += 1
            continue
        planted = dict(docs, **{doc: docs[doc].replace(old, new, 1)})
        line = docs[doc].count("\n", 0, docs[doc].index(old)) + 1 + old.count("\n")
        lines = {docs[doc].count("\n", 0, docs[doc].index(old)) + 1 + i
                 for i in range(old.count("\n") + 1)}
        found = [p for p in check(planted, data)[0] if any(p.startswith(f"{doc}:{n}:") for n in lines)]
        print(f"{'ok   ' if found else 'FAIL '} {old!r} -> {new!r} in {doc}: "
              f"{found[0] if found else 'not rejected at line %d' % line}")
        failed += not found
    # A row added to the transcription alone: the README's range and counts go stale.
    with open(os.path.join(source, TRANSCRIPTION), encoding="utf-8") as f:
        texts = f.read()
    grown, _ = check(docs, read_data(source, texts=texts + "cmd\t29\tZEL_REQUEST_NEXT_CMD\n"))
    missed = [doc for doc in ("README.md", "tests/README.md", "CONTRIBUTING.md") if not any(p.startswith(doc + ":") for p in grown)]
    print(f"{'FAIL ' if missed else 'ok   '} a new cmd row makes {len(grown)} figures stale"
          f"{', none in ' + ' '.join(missed) if missed else ''}")
    failed += bool(missed)
    print(f"{len(PLANTED) + 1 - failed} passed, {failed} failed")
    return 1 if failed else 0


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--self-test":
        sys.exit(self_test(sys.argv[2]))
    if len(sys.argv) != 2:
        sys.exit(__doc__.strip())
    problems, checked = check(load(sys.argv[1]), read_data(sys.argv[1]))
    for problem in problems:
        print(problem)
    print(f"{len(checked)} figures match the data, {len(problems)} do not:",
          ", ".join(f"{doc} {checked.count(doc)}" for doc in DOCS))
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
