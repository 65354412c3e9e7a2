#!/usr/bin/env python3
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
"""Holds the figures of the documents to the data they describe.

usage: doc_figures.py SOURCE_DIR             check the documents of that tree
       doc_figures.py --self-test SOURCE_DIR make each matching figure wrong
                                             in turn and require its rejection

The data: tests/data/display_texts.tsv (the texts), src/kinds.h (the kinds),
cmake/zelutils.map (the exported functions and data members of ZelUtils) and
tests/packages.sh (the suites and their packages). The figures: the
README's "API at a glance" table (enumeration, lookup, KIND, the values with
a text, the examples), every count of texts, rows, allocations, kinds,
enumerations, tables, exported members, suites and packages in README.md, CONTRIBUTING.md,
tests/README.md, bench/README.md and docs/, the kind lists zelname prints, each
`$ zelname KIND VALUE...` example with its output, and the message values
bench/README.md names. Each problem is one line, FILE:LINE first, saying what
to write there.
"""
import os
import re
import subprocess
import sys

# The README sends the reader to docs/ for the reference, which holds figures too.
DOCS = ("README.md", "CONTRIBUTING.md", "tests/README.md", "bench/README.md", "docs/library.md",
        "docs/zelname.md", "docs/building.md", "docs/android.md")
TRANSCRIPTION = "tests/data/display_texts.tsv"
KINDS = "src/kinds.h"
MAP = "cmake/zelutils.map"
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
    with open(os.path.join(source, MAP), encoding="utf-8") as f:
        exported = re.findall(r'"ZelUtils::([^"]+)";', f.read())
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
        "functions": sum("(" in e for e in exported),
        "members": sum("(" not in e for e in exported),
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
    """The stale figures, one line each, and the spans of those that match."""
    problems, checked = [], []
    total = len(data["rows"])
    kinds = data["kinds"]

    def say(doc, span, wrong, right, source):
        """wrong is what the figure at span says, or None when it is right."""
        if wrong is None:
            checked.append((doc, span))
            return
        line = docs[doc].count("\n", 0, span[0]) + 1
        problems.append(" ".join(
            f"{doc}:{line}: says {wrong}, {source} gives {right}: change {doc}".split()))

    counts = [
        (r"\b(\d+)\s+(?:display\s+)?(?:texts|rows)\b", total, TRANSCRIPTION),
        (r"\b(\d+)\s+(?:small\s+)?allocations\b", total, TRANSCRIPTION),
        (r"\btotal\s+\((\d+)\)", total, TRANSCRIPTION),
        (r"\b(\w+)\s+(?:protocol\s+)?(?:enumerations|kinds|tables)\b", len(kinds), KINDS),
        (r"\b(\d+)\s+suites\b", len(data["suites"]), "tests/packages.sh --suites"),
        (r"\b(\d+)\s+packages\b", len(data["all_packages"]), "tests/packages.sh all"),
        (r"\b(\w+)\s+static\s+functions\b", data["functions"], MAP),
        (r"\b(\w+)\s+static\s+data\s+members\b", data["members"], MAP),
    ]
    for doc, text in docs.items():
        for pattern, right, source in counts:
            for m in re.finditer(pattern, text):
                n = number(m.group(1))
                if n is not None:
                    say(doc, m.span(1), m.group(1) if n != right else None, right, source)
        for m in re.finditer(r"\(one of: ([a-z ]+)\)|KIND: ((?:[a-z]+ )*[a-z]+)$", text, re.M):
            group = 1 if m.group(1) else 2
            listed = m.group(group).split()
            say(doc, m.span(group), " ".join(listed) if listed != kinds else None, " ".join(kinds),
                KINDS)
        for m in re.finditer(r"\bmessage values \((-?\d+ to -?\d+)", text):
            values = [v for k, v, _ in data["rows"] if k == "msg"]
            right = f"{min(values)} to {max(values)}"
            say(doc, m.span(1), m.group(1) if m.group(1) != right else None, right, TRANSCRIPTION)
        # A console example: `$ zelname KIND VALUE...`, then its output lines.
        for m in re.finditer(r"^\$ zelname ([a-z]+)((?: [^ \n|<>-][^ \n|<>]*)+)\n((?:[^$`\n].*\n)*)",
                             text, re.M):
            kind, values, shown = m.group(1), m.group(2).split(), m.group(3).splitlines()
            if kind not in kinds:
                continue
            want = [zelname_line(data, kind, v) for v in values]
            if None not in want:
                say(doc, m.span(2),
                    f"`$ zelname {kind}{m.group(2)}` prints {shown}" if want != shown else None,
                    want, TRANSCRIPTION)

    # tests/README.md's table of suites: every suite, in the order they run.
    text = docs["tests/README.md"]
    section = re.search(r"^## Suites\n((?:.*\n)*?)(?=^## )", text, re.M)
    names = list(re.finditer(r"^\| `([\w-]+)` \|", section.group(1), re.M)) if section else []
    listed = [m.group(1) for m in names]
    span = (section.start(1) + names[0].start(1), section.start(1) + names[0].end(1)) \
        if names else (0, 0)
    say("tests/README.md", span, f"the suites {' '.join(listed)}" if listed != data["suites"] else None,
        " ".join(data["suites"]), "tests/packages.sh --suites")

    readme = docs["README.md"]
    build = re.search(r"build tools \(`([^`]*)`", readme)
    if not build:
        problems.append("README.md: no \"build tools (`...`)\" list of the build packages")
    else:
        say("README.md", build.span(1),
            build.group(1) if build.group(1).split() != data["build_packages"] else None,
            " ".join(data["build_packages"]), "tests/packages.sh build")
    # The API table: one row a kind, in the order of src/kinds.h.
    table = list(re.finditer(
        r"^\| [^|`]+ \| `(\w+)` \| `ZelUtils::(\w+)` \| `(\w+)` \| ([^|]+?) \| ([^|]+) \|$", readme, re.M))
    listed = [m.group(3) for m in table]
    say("README.md", table[0].span(3) if table else (0, 0),
        f"the API table's kinds {listed}" if listed != kinds else None, kinds, KINDS)
    for m in table:
        kind = m.group(3)
        if kind not in kinds:
            continue
        for group, right in ((1, data["enums"][kind]), (2, data["lookups"][kind])):
            say("README.md", m.span(group), m.group(group) if m.group(group) != right else None,
                right, KINDS)
        texts = {v: t for k, v, t in data["rows"] if k == kind}
        say("README.md", m.span(4),
            f"{kind}'s values {m.group(4)!r}" if m.group(4) != ranges(texts) else None,
            repr(ranges(texts)), TRANSCRIPTION)
        for example in re.finditer(r"(-?\d+): `([^`]*)`", m.group(5)):
            value, text = int(example.group(1)), example.group(2)
            say("README.md", (m.start(5) + example.start(2), m.start(5) + example.end(2)),
                f"{kind} {value}: {text!r}" if texts.get(value) != text else None,
                repr(texts.get(value, "no text")), TRANSCRIPTION)
    return problems, checked


def load(source):
    docs = {}
    for doc in DOCS:
        with open(os.path.join(source, doc), encoding="utf-8") as f:
            docs[doc] = f.read()
    return docs


def planted(figure):
    """The figure made wrong: its last integer one more, a number word the
    next, a list without its last word, or a word with a letter added."""
    integers = list(re.finditer(r"\d+", figure))
    if integers:
        last = integers[-1]
        return figure[:last.start()] + str(int(last.group()) + 1) + figure[last.end():]
    if figure.lower() in WORDS:
        return [w for w, n in WORDS.items() if n == WORDS[figure.lower()] + 1][0]
    words = figure.split()
    return " ".join(words[:-1]) if len(words) > 1 else figure + "X"


def self_test(source):
    """Every figure that matches, made wrong in turn, must be named at its
    line; so must the figures a row added to the transcription alone makes
    stale. Figures already stale are doc_figures' to report, not this."""
    failed = 0
    docs, data = load(source), read_data(source)
    before, checked = check(docs, data)
    for doc, (start, end) in checked:
        figure = docs[doc][start:end]
        wrong = planted(figure)
        line = docs[doc].count("\n", 0, start) + 1
        found = [p for p in check(dict(docs, **{doc: docs[doc][:start] + wrong + docs[doc][end:]}),
                                  data)[0] if p.startswith(f"{doc}:{line}:") and p not in before]
        if not found:
            print(f"FAIL  {doc}:{line}: {figure!r} made {wrong!r} is not rejected")
            failed += 1
    print(f"{'FAIL ' if failed else 'ok   '} {len(checked) - failed} of {len(checked)} figures "
          "rejected when made wrong")
    # A row past the end of the first kind, in the transcription alone.
    kind = data["kinds"][0]
    value = max(v for k, v, _ in data["rows"] if k == kind) + 1
    with open(os.path.join(source, TRANSCRIPTION), encoding="utf-8") as f:
        texts = f.read()
    grown, _ = check(docs, read_data(source, texts=f"{texts}{kind}\t{value}\tZEL_PLANTED\n"))
    grown = [p for p in grown if p not in before]
    missed = [doc for doc in ("README.md", "tests/README.md") if
              not any(p.startswith(doc + ":") for p in grown)]
    print(f"{'FAIL ' if missed else 'ok   '} a row {kind} {value} added to the transcription makes "
          f"{len(grown)} figures stale{', none in ' + ' '.join(missed) if missed else ''}")
    failed += bool(missed)
    passed = len(checked) + 1 - failed
    print(f"{passed} passed, {failed} failed")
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
          ", ".join(f"{doc} {sum(d == doc for d, _ in checked)}" for doc in DOCS))
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
