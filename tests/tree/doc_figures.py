#!/usr/bin/env python3
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# Needs: python3 bash
"""Holds the figures of the documents to the data they describe, and writes
them from it.

usage: doc_figures.py SOURCE_DIR             check the documents of that tree
       doc_figures.py --write SOURCE_DIR     rewrite each stale figure from the
                                             data, then check again
       doc_figures.py --self-test SOURCE_DIR make each matching figure wrong
                                             in turn and require its rejection

The data: tests/data/display_texts.tsv (the texts), src/kinds.h (the kinds),
cmake/zelutils.map (the exported functions and data members of ZelUtils),
tests/packages.sh (the suites and their packages), CMakeLists.txt (the
warnings of zelutils_warnings), Android.bp (its modules by type),
bench/results.json (the benchmark figures as
recorded from a run) and the files of src/ and tools/zelname/ with the tests
of tests/. The documents: README.md, docs/*.md, CONTRIBUTING.md,
tests/README.md, bench/README.md and the public header's comments; each figure is found by its words, not
by its place, so a section may move between them. The figures: the "API at
a glance" table (enumeration, lookup, KIND, the values with a text, the
examples), every count of texts, rows, allocations, kinds, enumerations,
tables, exported members, suites and packages, number words ("six kinds"), the kind lists zelname prints, each `$ zelname KIND
VALUE...` example with its output, the message values bench/README.md
names, the build packages, the warnings the documents promise, the symbol
version nodes the exports are bound to (cmake/zelutils.map), the
Android.bp modules a table row names by type and their counts, the
tables of suites and of each unit's tests in tests/README.md, and the
measured cells of bench/README.md's tables. Each problem is one line,
FILE:LINE first, saying what to write there; --write writes it where it can
(a row of a table it cannot describe is left to you, and still fails).
"""
import glob
import json
import os
import re
import subprocess
import sys

FIXED_DOCS = ("README.md", "CONTRIBUTING.md", "tests/README.md", "bench/README.md",
              # their comments count the kinds or tables, or name an
              # enumeration's unassigned values, too
              "include/zelutils/ZelUtils.h", "tools/zelname/table.h", "tests/library/c_caller.c",
              "tests/tree/compile/header_alone.c")
TRANSCRIPTION = "tests/data/display_texts.tsv"
KINDS = "src/kinds.h"
MAP = "cmake/zelutils.map"
TOP = "CMakeLists.txt"
ANDROID_BP = "Android.bp"
RESULTS = "bench/results.json"
UNIT_DIRS = ("src", "tools/zelname")
WORDS = {w: n for n, w in enumerate(
    "zero one two three four five six seven eight nine ten eleven twelve".split())}


def doc_names(source):
    """The documents of the tree: the fixed ones, and docs/*.md as they come."""
    docs = [d for d in FIXED_DOCS if os.path.exists(os.path.join(source, d))]
    docs[1:1] = sorted(os.path.relpath(d, source) for d in glob.glob(os.path.join(source, "docs", "*.md")))
    return docs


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
        script = f.read()
    exported = re.findall(r'"ZelUtils::([^"]+)";', script)
    nodes = re.findall(r"^([A-Z0-9_.]+) *\{", script, re.M)
    kind_rows = re.findall(r"^\s*X\((\w+), *(\w+), *(\w+), *(\w+)\)", kinds, re.M)
    with open(os.path.join(source, TOP), encoding="utf-8") as f:
        warnings = re.search(r"target_compile_options\(zelutils_warnings INTERFACE ((?:-W[\w=-]+ *)+)",
                             f.read())
    # Android.bp's modules in file order, by type: a module's name is the
    # first name: property after its type.
    android = {}
    if os.path.exists(os.path.join(source, ANDROID_BP)):
        with open(os.path.join(source, ANDROID_BP), encoding="utf-8") as f:
            for m in re.finditer(r'^(\w+) \{\n(?:(?!\}).*\n)*?\s*name: "([^"]+)"', f.read(), re.M):
                android.setdefault(m.group(1), []).append(m.group(2))
    results = None
    if os.path.exists(os.path.join(source, RESULTS)):
        with open(os.path.join(source, RESULTS), encoding="utf-8") as f:
            results = json.load(f)
    units = sorted(os.path.relpath(path, source) for folder in UNIT_DIRS
                   for path in glob.glob(os.path.join(source, folder, "*"))
                   if re.search(r"\.(cpp|h|sh)$", path))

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
        "warnings": warnings.group(1).split() if warnings else [],
        "nodes": nodes,
        "android": android,
        "results": results,
        "units": units,
        "tests": lambda name: os.path.isfile(os.path.join(source, "tests", name)) or (
            name.startswith("fuzz/") and os.path.isfile(os.path.join(source, name))),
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


def number(word, words=WORDS):
    return words.get(word.lower(), None) if not word.isdigit() else int(word)


def spelt(n, like, words=WORDS):
    """n written as the figure it replaces was: digits, or a word in its case."""
    if like.isdigit():
        return str(n)
    word = [w for w, v in words.items() if v == n]
    if not word:
        return str(n)
    return word[0].capitalize() if like[:1].isupper() else word[0]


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


def cell(figure):
    """A recorded benchmark figure as bench/README.md's tables write it:
    VALUE [UNIT], then (A / B UNIT[; floor F UNIT]) or (T UNIT), then ; NOTE."""
    unit = figure.get("unit", "")
    text = figure["value"]
    if "of" in figure:
        floor = f"; floor {figure['floor']} {unit}" if "floor" in figure else ""
        text += f" ({' / '.join(figure['of'])} {unit}{floor})"
    elif "time" in figure:
        text += f" ({figure['time']} {unit})"
    elif unit:
        text += f" {unit}"
    if "note" in figure:
        text += f"; {figure['note']}"
    return text


def inconsistent(figure):
    """Why a recorded ratio does not follow from its parts, or None: A / B
    must give VALUE within the rounding of all three."""
    if "of" not in figure or len(figure["of"]) != 2:
        return None
    try:
        value, a, b = (float(x) for x in (figure["value"], *figure["of"]))
    except ValueError:
        return f"{figure['value']} of {figure['of']} is not a number"

    def half(x):
        return 0.5 * 10 ** -len(x.split(".")[1]) if "." in x else 0.5
    low = (a - half(figure["of"][0])) / (b + half(figure["of"][1]))
    high = (a + half(figure["of"][0])) / (b - half(figure["of"][1]))
    if low - half(figure["value"]) <= value <= high + half(figure["value"]):
        return None
    return f"{figure['of'][0]} / {figure['of'][1]} is {a / b:.3f}, not {figure['value']}"


def table_rows(text, start, end):
    """The rows of the Markdown table(s) in text[start:end], each as a list of
    (cell, span) after its header and separator."""
    tables, header = [], None
    for m in re.finditer(r"^\|(.*)\|$", text[start:end], re.M):
        cells, at = [], start + m.start(1)
        for part in m.group(1).split("|"):
            lead = len(part) - len(part.lstrip())
            cells.append((part.strip(), (at + lead, at + lead + len(part.strip()))))
            at += len(part) + 1
        if header is None:
            header = [c for c, _ in cells]
            tables.append((header, []))
        elif set("".join(c for c, _ in cells)) <= set("- :"):
            continue
        else:
            tables[-1][1].append(cells)
        nxt = text.find("\n", start + m.end()) + 1
        if not text.startswith("|", nxt):
            header = None
    return tables


def section(text, title):
    """The span of the section whose heading is TITLE, to the next heading of
    its level or above, or None."""
    m = re.search(rf"^(#+) {re.escape(title)}\n", text, re.M)
    if not m:
        return None
    end = re.search(rf"^#{{1,{len(m.group(1))}}} ", text[m.end():], re.M)
    return m.end(), m.end() + end.start() if end else len(text)


def check(docs, data):
    """The stale figures, one line each, the spans of those that match, and
    the fixes --write makes: (doc, span, text)."""
    problems, checked, fixes = [], [], []
    total = len(data["rows"])
    kinds = data["kinds"]

    def say(doc, span, wrong, right, source, fix=None):
        """wrong is what the figure at span says, or None when it is right;
        fix, the text that replaces the figure (or (span, text) elsewhere)."""
        if wrong is None:
            checked.append((doc, span))
            return
        line = docs[doc].count("\n", 0, span[0]) + 1
        problems.append(" ".join(
            f"{doc}:{line}: says {wrong}, {source} gives {right}: change {doc}".split()))
        if fix is not None:
            fixes.append((doc, *fix) if isinstance(fix, tuple) else (doc, span, fix))

    def report(doc, at, message, fix=None):
        """A problem that is no figure of its own (a table's row): named at
        its line, not counted among the figures the self-test plants."""
        line = docs[doc].count("\n", 0, at) + 1
        problems.append(f"{doc}:{line}: {message}")
        if fix is not None:
            fixes.append((doc, *fix))

    def first(pattern, flags=0):
        """The first document holding pattern, and the match, wherever it lives."""
        for doc, text in docs.items():
            m = re.search(pattern, text, flags)
            if m:
                return doc, m
        return None, None

    counts = [
        (r"\b(\d+)\s+(?:display\s+)?(?:texts|rows)\b", total, TRANSCRIPTION, WORDS),
        (r"\b(\d+)\s+(?:small\s+)?allocations\b", total, TRANSCRIPTION, WORDS),
        (r"\btotal\s+\((\d+)\)", total, TRANSCRIPTION, WORDS),
        (r"\b(\w+)\s+(?:protocol\s+)?(?:enumerations|kinds|tables|KINDs)\b", len(kinds), KINDS, WORDS),
        (r"\b(\d+)\s+suites\b", len(data["suites"]), "tests/packages.sh --suites", WORDS),
        (r"\b(\d+)\s+packages\b", len(data["all_packages"]), "tests/packages.sh all", WORDS),
        (r"\b(\w+)\s+static\s+functions\b", data["functions"], MAP, WORDS),
        (r"\b(\w+)\s+static\s+data\s+members\b", data["members"], MAP, WORDS),
    ]
    for doc, text in docs.items():
        for pattern, right, source, words in counts:
            for m in re.finditer(pattern, text):
                n = number(m.group(1), words)
                if n is not None:
                    say(doc, m.span(1), m.group(1) if n != right else None, right, source,
                        spelt(right, m.group(1), words))
        for m in re.finditer(r"\(one of: ([a-z ]+)\)|KIND: ((?:[a-z]+ )*[a-z]+)$", text, re.M):
            group = 1 if m.group(1) else 2
            listed = m.group(group).split()
            say(doc, m.span(group), " ".join(listed) if listed != kinds else None, " ".join(kinds),
                KINDS, " ".join(kinds))
        for m in re.finditer(r"\bmessage values \((-?\d+ to -?\d+)", text):
            values = [v for k, v, _ in data["rows"] if k == "msg"]
            right = f"{min(values)} to {max(values)}"
            say(doc, m.span(1), m.group(1) if m.group(1) != right else None, right, TRANSCRIPTION,
                right)
        # The warnings the project's code is held to, as the documents name them.
        for m in re.finditer(r"\bwarnings \(`(-W[^`]*)`", text):
            right = " ".join(data["warnings"])
            say(doc, m.span(1), m.group(1) if m.group(1).split() != data["warnings"] else None,
                right, TOP + " (zelutils_warnings)", right)
        # The symbol version nodes the exports are bound to.
        for m in re.finditer(r"(?:symbol|bound to) (versions? )?(`ZELUTILS_[\d.]+`(?:(?:, | and )`ZELUTILS_[\d.]+`)*)", text):
            listed = re.findall(r"`([^`]+)`", m.group(2))
            quoted = [f"`{n}`" for n in data["nodes"]]
            right = quoted[0] if len(quoted) == 1 else ", ".join(quoted[:-1]) + " and " + quoted[-1]
            plural = "versions " if len(quoted) > 1 else "version "
            start = m.start(1) if m.group(1) else m.start(2)
            say(doc, m.span(2), m.group(2) if listed != data["nodes"] else None, right, MAP,
                ((start, m.end(2)), (plural if m.group(1) else "") + right))
        # A console example: `$ zelname KIND VALUE...`, then its output lines.
        for m in re.finditer(r"^\$ zelname ([a-z]+)((?: [^ \n|<>-][^ \n|<>]*)+)\n((?:[^$`\n].*\n)*)",
                             text, re.M):
            kind, values, shown = m.group(1), m.group(2).split(), m.group(3).splitlines()
            if kind not in kinds:
                continue
            # A value shown as a miss stays a miss: when a row gives it a text,
            # the example moves to the value past the kind's last.
            past = max(v for k, v, _ in data["rows"] if k == kind) + 1
            meant = [str(past) if i < len(shown) and shown[i] == f"zelname: {kind}: no text for value {v}"
                     and not zelname_line(data, kind, v).startswith("zelname:") else v
                     for i, v in enumerate(values)]
            want = [zelname_line(data, kind, v) for v in meant]
            if None not in want:
                say(doc, m.span(2),
                    f"`$ zelname {kind}{m.group(2)}` prints {shown}" if want != shown else None,
                    f"`$ zelname {kind} {' '.join(meant)}` printing {want}", TRANSCRIPTION,
                    ((m.start(2), m.end(3)), f" {' '.join(meant)}\n" + "".join(w + "\n" for w in want)))

        # The values an enumeration leaves unassigned between its first and
        # last, as a comment before it names them: "16 to 19 are unassigned".
        for m in re.finditer(r"\b((?:-?\d+(?: to -?\d+)?, )*-?\d+(?: to -?\d+)?) (is|are) unassigned\b", text):
            enum = re.compile(r"\benum (\w+)").search(text, m.end())
            kind = next((k for k, e in data["enums"].items() if enum and e == enum.group(1)), None)
            if kind is None:
                continue
            values = {v for k, v, _ in data["rows"] if k == kind}
            gaps = [v for v in range(min(values), max(values)) if v not in values]
            right = f"{ranges(gaps)} {'is' if len(gaps) == 1 else 'are'}" if gaps else None
            say(doc, m.span(1), f"{m.group(1)} {m.group(2)} unassigned" if f"{m.group(1)} {m.group(2)}" != right
                else None, f"{right} unassigned" if gaps else f"no value of {kind} unassigned: drop the words",
                TRANSCRIPTION, ((m.start(1), m.end(2)), right) if gaps else None)
        # A log line through `zelname --annotate`, and the line it prints:
        # each field's text is the data's, and a field shown without one
        # stays a miss the same way, moved to the value past its kind's last.
        for m in re.finditer(r"^\$ printf '([^'\\\n]*)\\n' \| zelname --annotate\n(.*)\n", text, re.M):
            given, shown = m.group(1), m.group(2)
            field = r"(?<![A-Za-z0-9_])(%s)=([+-]?(?:0[xX][0-9a-fA-F]+|[0-9]+))(?![A-Za-z0-9_])(\(([^()]*)\))?"
            pattern = field % "|".join(kinds)
            fields = list(re.finditer(pattern, shown))
            if not fields or re.sub(r"\([^()]*\)", "", shown) != given:
                if fields:
                    say(doc, m.span(2), f"`{shown}` for the input `{given}`", "the input with the texts added",
                        "zelname --annotate")
                continue
            meant, want = given, shown
            for f in reversed(fields):
                kind, value, has = f.group(1), f.group(2), f.group(3)
                line = zelname_line(data, kind, value)
                hit = line is not None and not line.startswith("zelname:")
                if not has and hit:
                    value = str(max(v for k, v, _ in data["rows"] if k == kind) + 1)
                    line, hit = zelname_line(data, kind, value), False
                annotated = f"{kind}={value}" + (f"({line})" if hit else "")
                want = want[:f.start()] + annotated + want[f.end():]
            meant = re.sub(r"\([^()]*\)", "", want)
            say(doc, m.span(2), f"`{given}` as `{shown}`" if (meant, want) != (given, shown) else None,
                f"`{meant}` as `{want}`", TRANSCRIPTION,
                ((m.start(1), m.end(2)), meant + m.group(0)[m.end(1) - m.start(0):m.start(2) - m.start(0)] + want))

        android_modules(doc, text, data, say)

    suites_and_units(docs, data, say, report, problems)
    api_table(docs, data, say, first, problems)
    bench_figures(docs, data, say, problems)
    return problems, checked, fixes


def android_modules(doc, text, data, say):
    """Android.bp's modules as a document names them: a table row's list of
    the modules of one type (`a`, `b` | `cc_test`...), a count of them ("six
    `cc_fuzz` modules") and what TEST_MAPPING runs of the tests ("all six")."""
    modules = data["android"]
    for m in re.finditer(r"^\| ([^|\n]*?) \| `(cc_\w+)`", text, re.M):
        written = ", ".join(f"`{n}`" for n in modules.get(m.group(2), []))
        say(doc, m.span(1), m.group(1) if m.group(1) != written else None, written,
            f"{ANDROID_BP} ({m.group(2)} modules)", written)
    counts = [(m, m.group(2)) for m in re.finditer(r"\b(\w+)\s+`(cc_\w+)`\s+modules\b", text)]
    counts += [(m, "cc_test") for m in re.finditer(r"\bruns all (\w+) in presubmit", text)]
    for m, kind in counts:
        n, right = number(m.group(1)), len(modules.get(kind, []))
        if n is not None:
            say(doc, m.span(1), m.group(1) if n != right else None, right,
                f"{ANDROID_BP} ({kind} modules)", spelt(right, m.group(1)))


def suites_and_units(docs, data, say, report, problems):
    """tests/README.md's table of suites, every suite in the order they run,
    and its table of the units of src/ and tools/zelname/ with their tests."""
    doc = "tests/README.md"
    text = docs.get(doc, "")
    span = section(text, "Suites")
    names = list(re.finditer(r"^\| `([\w-]+)` \|", text[span[0]:span[1]], re.M)) if span else []
    listed = [m.group(1) for m in names]
    at = (span[0] + names[0].start(1), span[0] + names[0].end(1)) if names else (0, 0)
    say(doc, at, f"the suites {' '.join(listed)}" if listed != data["suites"] else None,
        " ".join(data["suites"]), "tests/packages.sh --suites")

    span = section(text, "Where each unit is tested")
    if not span:
        problems.append(f"{doc}: no \"## Where each unit is tested\" table of the units of "
                        f"{' and '.join(UNIT_DIRS)} and their tests")
        return
    rows = {}
    for header, body in table_rows(text, *span):
        for cells in body:
            m = re.fullmatch(r"`([^`]+)`", cells[0][0])
            if m:
                rows[m.group(1)] = cells
    listed = list(rows)
    missing = [u for u in data["units"] if u not in rows]
    gone = [u for u in rows if u not in data["units"]]
    end = text.rfind("|", span[0], span[1]) + 2
    for unit in missing:
        report(doc, end - 1, f"{unit} has no row in the table of units: add one naming its tests "
               f"(tests/AREA/NAME_test.cpp, say)", ((end, end), f"| `{unit}` | (none) |\n"))
    for unit in gone:
        start = rows[unit][0][1][0] - 2
        report(doc, start, f"{unit} is no source of {' or '.join(UNIT_DIRS)} any more: drop its row",
               ((start, text.index("\n", start) + 1), ""))
    for unit, cells in rows.items():
        if unit in gone:
            continue
        named = re.findall(r"`([^`]+)`", cells[1][0]) if len(cells) > 1 else []
        absent = [t for t in named if not data["tests"](t)]
        if not named:
            report(doc, cells[0][1][0], f"{unit} names no test: write one (tests/AREA/NAME_test.cpp) "
                   "and name it here")
        for test in absent:
            report(doc, cells[0][1][0], f"{unit}'s test {test} is not in tests/ (or fuzz/): name "
                   "the file that tests it")


def api_table(docs, data, say, first, problems):
    """The build packages, and the API table: one row a kind, in the order of
    src/kinds.h; wherever they are."""
    kinds = data["kinds"]
    doc, build = first(r"build tools \(`([^`]*)`")
    if not build:
        problems.append("README.md: no \"build tools (`...`)\" list of the build packages")
    else:
        right = " ".join(data["build_packages"])
        say(doc, build.span(1), build.group(1) if build.group(1).split() != data["build_packages"]
            else None, right, "tests/packages.sh build", right)
    row = r"^\| [^|`]+ \| `(\w+)` \| `ZelUtils::(\w+)` \| `(\w+)` \| ([^|]+?) \| ([^|]+) \|$"
    doc, m = first(row, re.M)
    if not doc:
        problems.append("README.md: no \"API at a glance\" table of the kinds")
        return
    table = list(re.finditer(row, docs[doc], re.M))
    listed = [m.group(3) for m in table]
    say(doc, table[0].span(3), f"the API table's kinds {listed}" if listed != kinds else None,
        kinds, KINDS)
    for m in table:
        kind = m.group(3)
        if kind not in kinds:
            continue
        for group, right in ((1, data["enums"][kind]), (2, data["lookups"][kind])):
            say(doc, m.span(group), m.group(group) if m.group(group) != right else None,
                right, KINDS, right)
        texts = {v: t for k, v, t in data["rows"] if k == kind}
        say(doc, m.span(4),
            f"{kind}'s values {m.group(4)!r}" if m.group(4) != ranges(texts) else None,
            repr(ranges(texts)), TRANSCRIPTION, ranges(texts))
        for example in re.finditer(r"(-?\d+): `([^`]*)`", m.group(5)):
            value, text = int(example.group(1)), example.group(2)
            at = (m.start(5) + example.start(2), m.start(5) + example.end(2))
            say(doc, at, f"{kind} {value}: {text!r}" if texts.get(value) != text else None,
                repr(texts.get(value, "no text")), TRANSCRIPTION,
                texts[value] if value in texts else None)


def bench_figures(docs, data, say, problems):
    """bench/README.md's tables under the headings bench/results.json names:
    each row it records, each recorded column written from the run's figures;
    a row either side lacks is a problem, and so is a recorded ratio its parts
    do not give."""
    doc = "bench/README.md"
    if doc not in docs:
        return
    results = data["results"]
    if results is None:
        problems.append(f"{doc}: its figures have no {RESULTS} to come from")
        return
    text = docs[doc]
    for title, recorded in results["tables"].items():
        span = section(text, title)
        if not span:
            problems.append(f"{doc}: no section \"{title}\", which {RESULTS} records")
            continue
        seen = set()
        for header, body in table_rows(text, *span):
            columns = [c for c in recorded["columns"] if c in header]
            if not columns:
                continue
            for cells in body:
                label = cells[0][0]
                row = recorded["rows"].get(label)
                if row is None:
                    line = text.count("\n", 0, cells[0][1][0]) + 1
                    problems.append(f"{doc}:{line}: the row {label!r} is in no run {RESULTS} "
                                    f"records: record its figures under \"{title}\"")
                    continue
                seen.add(label)
                for column in columns:
                    at = cells[header.index(column)][1]
                    shown = text[at[0]:at[1]]
                    right = cell(row[column])
                    say(doc, at, shown if shown != right else None, right,
                        f"{RESULTS} ({title}: {column})", right)
                    why = inconsistent(row[column])
                    if why:
                        problems.append(f"{RESULTS}: {title}: {label}: {column}: {why}")
        for label in recorded["rows"]:
            if label not in seen:
                problems.append(f"{doc}: no row {label!r} under \"{title}\", which {RESULTS} "
                                "records")
        # The date the run was made, where the section says when it was measured.
        for m in re.finditer(r"\bon (\d{4}-\d\d-\d\d)", text[span[0]:span[1]]):
            at = (span[0] + m.start(1), span[0] + m.end(1))
            if text[:at[0]].rfind("Measured") < text[:at[0]].rfind("\n\n"):
                continue
            say(doc, at, m.group(1) if m.group(1) != recorded["measured on"] else None,
                recorded["measured on"], f"{RESULTS} ({title})", recorded["measured on"])


def load(source):
    docs = {}
    for doc in doc_names(source):
        with open(os.path.join(source, doc), encoding="utf-8") as f:
            docs[doc] = f.read()
    return docs


def write(source):
    """Rewrites every figure a fix is known for, from the end of each
    document back, so the spans before stay where they are."""
    docs, data = load(source), read_data(source)
    _, _, fixes = check(docs, data)
    changed = {}
    for doc, (start, end), text in sorted(fixes, key=lambda f: (f[0], f[1]), reverse=True):
        if text is None:
            continue
        docs[doc] = docs[doc][:start] + text + docs[doc][end:]
        changed[doc] = changed.get(doc, 0) + 1
    for doc, count in sorted(changed.items()):
        with open(os.path.join(source, doc), "w", encoding="utf-8") as f:
            f.write(docs[doc])
        print(f"{doc}: {count} figure{'s' if count != 1 else ''} written")


def planted(figure):
    """The figure made wrong: its last integer one more (as wide: a date's
    day 03 becomes 04, still a date), a number word the next, a list without
    its last word, or a word with a letter added."""
    integers = list(re.finditer(r"\d+", figure))
    if integers:
        last = integers[-1]
        # As wide as it was: a date's 03 made 4 would be no date at all.
        more = str(int(last.group()) + 1).zfill(len(last.group()))
        return figure[:last.start()] + more + figure[last.end():]
    if figure.lower() in WORDS:
        return [w for w, n in WORDS.items() if n == WORDS[figure.lower()] + 1][0]
    words = figure.split()
    return " ".join(words[:-1]) if len(words) > 1 else figure + "X"


FIXTURE = "tests/tree/fixtures/figures.md"


def fixture_blocks(source):
    """The fixture's documents, and its blocks: (doc, kind, authored, first
    line, last line), the lines of that document the figure spans."""
    docs, blocks, doc = {}, [], None
    with open(os.path.join(source, FIXTURE), encoding="utf-8") as f:
        lines = f.read().splitlines()
    for line in lines:
        m = re.fullmatch(r"<!-- doc: (\S+) -->", line)
        if m:
            doc = m.group(1)
            docs[doc] = []
            continue
        if doc is None:
            continue
        docs[doc].append(line)
        m = re.fullmatch(r"<!-- figure: (.+?)( \(authored\))? -->", line)
        if m:
            blocks.append([doc, m.group(1), bool(m.group(2)), len(docs[doc]) + 1, None])
    # A block ends where the next begins or its document does.
    for i, block in enumerate(blocks):
        nxt = blocks[i + 1] if i + 1 < len(blocks) else None
        block[4] = nxt[3] - 2 if nxt and nxt[0] == block[0] else len(docs[block[0]])
    return {d: "\n".join(text) + "\n" for d, text in docs.items()}, blocks


def fixture_test(source, data):
    """Each kind of figure in the fixture, written wrong, is named at one of
    its block's lines; and, unless only its author can write it, --write's
    fix makes the block check clean with a figure in it. The kinds come from
    the fixture, not from the rules, so a rule cut from check() shows here."""
    docs, blocks = fixture_blocks(source)
    problems, _, fixes = check(docs, data)

    def at(problem, doc, first, last):
        m = re.match(rf"{re.escape(doc)}:(\d+):", problem)
        return m and first <= int(m.group(1)) <= last

    fixed = dict(docs)
    for d, (s, e), text in sorted((f for f in fixes if f[2] is not None),
                                  key=lambda f: (f[0], f[1]), reverse=True):
        fixed[d] = fixed[d][:s] + text + fixed[d][e:]
    after, checked, _ = check(fixed, data)
    failed = 0
    for doc, kind, authored, first, last in blocks:
        if not any(at(p, doc, first, last) for p in problems):
            print(f"FAIL  fixture {doc} ({FIXTURE}): the {kind} written wrong is not rejected")
            failed += 1
            continue
        if authored:
            print(f"ok    fixture {doc}: the {kind} written wrong is rejected (left to its author)")
            continue
        stale = [p for p in after if at(p, doc, first, last)]
        seen = [s for d, s in checked if d == doc and
                first <= fixed[d].count("\n", 0, s[0]) + 1 <= last]
        if stale or not seen:
            print(f"FAIL  fixture {doc}: the {kind} rewritten by --write "
                  f"{'is still stale: ' + stale[0] if stale else 'holds no figure that checks'}")
            failed += 1
        else:
            print(f"ok    fixture {doc}: the {kind} written wrong is rejected, and right once written")
    if not blocks:
        print(f"FAIL  {FIXTURE} holds no figure")
        failed += 1
    return len(blocks), failed


def self_test(source):
    """Every figure that matches, made wrong in turn, must be named at its
    line, and --write's fix must make it match again; so must the figures a
    row added to the transcription alone makes stale. Figures already stale
    are doc_figures' to report, not this."""
    docs, data = load(source), read_data(source)
    blocks, failed = fixture_test(source, data)
    before, checked, _ = check(docs, data)
    unfixed, authored = [], 0
    for doc, (start, end) in checked:
        figure = docs[doc][start:end]
        wrong = planted(figure)
        line = docs[doc].count("\n", 0, start) + 1
        broken = dict(docs, **{doc: docs[doc][:start] + wrong + docs[doc][end:]})
        problems, _, fixes = check(broken, data)
        found = [p for p in problems if p.startswith(f"{doc}:{line}:") and p not in before]
        if not found:
            print(f"FAIL  {doc}:{line}: {figure!r} made {wrong!r} is not rejected")
            failed += 1
            continue
        # What --write makes of it must check clean again.
        fixes = [f for f in fixes if f[2] is not None]
        if not fixes:
            authored += 1
            continue
        for d, (s, e), text in sorted(fixes, key=lambda f: (f[0], f[1]), reverse=True):
            broken[d] = broken[d][:s] + text + broken[d][e:]
        if [p for p in check(broken, data)[0] if p not in before]:
            unfixed.append(f"{doc}:{line}")
    print(f"{'FAIL ' if failed else 'ok   '} {len(checked) - failed} of {len(checked)} figures "
          "rejected when made wrong")
    # A table's order or rows only their author can write (the suites, the
    # API table's kinds); every other figure --write must make right.
    print(f"{'FAIL ' if unfixed else 'ok   '} --write makes {len(checked) - authored - len(unfixed)} "
          f"of {len(checked) - authored} of them right again ({authored} left to their author)"
          f"{': not ' + ' '.join(unfixed) if unfixed else ''}")
    failed += bool(unfixed)
    # A row past the end of the first kind, in the transcription alone.
    kind = data["kinds"][0]
    value = max(v for k, v, _ in data["rows"] if k == kind) + 1
    with open(os.path.join(source, TRANSCRIPTION), encoding="utf-8") as f:
        texts = f.read()
    grown, _, _ = check(docs, read_data(source, texts=f"{texts}{kind}\t{value}\tZEL_PLANTED\n"))
    grown = [p for p in grown if p not in before]
    missed = [doc for doc in ("README.md", "tests/README.md") if
              not any(p.startswith(doc + ":") for p in grown)]
    print(f"{'FAIL ' if missed else 'ok   '} a row {kind} {value} added to the transcription makes "
          f"{len(grown)} figures stale{', none in ' + ' '.join(missed) if missed else ''}")
    failed += bool(missed)
    # A row in a gap, as CONTRIBUTING.md's "A row" adds one: with --write's
    # fixes the documents check clean, no value they show as a miss, no
    # gap they name, left stale.
    gapped = [(k, min(set(range(min(vs), max(vs))) - set(vs))) for k in data["kinds"]
              for vs in [[v for kk, v, _ in data["rows"] if kk == k]] if set(range(min(vs), max(vs))) - set(vs)]
    for kind, value in gapped[:1]:
        filled = read_data(source, texts=f"{texts}{kind}\t{value}\tZEL_PLANTED\n")
        _, _, fixes = check(docs, filled)
        grown = dict(docs)
        for d, (s, e), text in sorted((f for f in fixes if f[2] is not None), key=lambda f: (f[0], f[1]),
                                      reverse=True):
            grown[d] = grown[d][:s] + text + grown[d][e:]
        stale = [p for p in check(grown, filled)[0] if p not in before]
        print(f"{'FAIL ' if stale else 'ok   '} a row {kind} {value} in a gap: the documents check clean"
              f" once written{': ' + stale[0] if stale else ''}")
        failed += bool(stale)
    # A unit without a row in the table of units.
    unit = data["units"][0]
    shorter, _, _ = check(docs, dict(data, units=data["units"] + [unit.replace(".", "_planted.", 1)]))
    named = any("has no row in the table of units" in p for p in shorter if p not in before)
    print(f"{'ok   ' if named else 'FAIL '} a new unit {unit.replace('.', '_planted.', 1)} without a "
          "row in the table of units is named")
    failed += not named
    # A row naming a test that does not exist.
    gone_test = re.sub(r"(\| `(?:src|tools)/[^`]+` \| `)([^`]+)`", r"\1\2_gone`", docs["tests/README.md"], count=1)
    named = any("is not in tests/" in p for p in check(dict(docs, **{"tests/README.md": gone_test}),
                                                       data)[0] if p not in before)
    print(f"{'ok   ' if named else 'FAIL '} a unit's row naming a test file that does not exist "
          "is named")
    failed += not named
    passed = len(checked) + blocks + 4 + len(gapped[:1]) - failed
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--self-test":
        sys.exit(self_test(sys.argv[2]))
    if len(sys.argv) == 3 and sys.argv[1] == "--write":
        write(sys.argv[2])
        del sys.argv[1]
    if len(sys.argv) != 2 or sys.argv[1].startswith("-"):
        sys.exit(__doc__.strip())
    docs = load(sys.argv[1])
    problems, checked, fixes = check(docs, read_data(sys.argv[1]))
    for problem in problems:
        print(problem)
    print(f"{len(checked)} figures match the data, {len(problems)} do not:",
          ", ".join(f"{doc} {sum(d == doc for d, _ in checked)}" for doc in docs))
    if any(text is not None for _, _, text in fixes):
        print(f"python3 {sys.argv[0]} --write {sys.argv[1]} writes what it can of them")
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
