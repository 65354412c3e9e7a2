#!/usr/bin/env python3
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# Needs: python3
"""zelname's units, listed once: the files of tools/zelname/.

A unit is a tools/zelname/NAME.cpp or NAME.h other than zelname.cpp (the
options and main): header-only ones such as ascii.h are units too. Each
place that lists the units is held to the files, so a unit added, renamed
or removed is one line naming every place still to change:

  tools/zelname/CMakeLists.txt   NAME.cpp in add_library(zelname_routines ...)
  Android.bp                     tools/zelname/NAME.cpp in the srcs of
                                 zelname_routines_defaults
  tests/zelname/CMakeLists.txt   NAME_test.cpp in the SOURCES of a
                                 zelutils_add_gtest (Android.bp's cc_test of
                                 that binary is android_bp_check's to hold)
  CONTRIBUTING.md                `NAME` in "Where things go"'s tools/zelname/
                                 row, after "one file a concern:"
  tools/zelname/zelname.cpp      NAME.h in its opening comment

tests/README.md's "Where each unit is tested" table is doc_figures'.

  zelname_units.py SOURCE_DIR      check the tree; one line a problem, exit 1
  zelname_units.py --self-test     the rules on fixture trees made here
"""
import os
import re
import shutil
import sys
import tempfile

# No __pycache__ left in the tree, which the package build would copy.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "platform"))
import android_bp  # noqa: E402

TOOL = "tools/zelname"
ROUTINES = "zelname_routines_defaults"
# The CONTRIBUTING.md row's list of units: from these words to the ";".
CONCERNS = "one file a concern:"


def read(source, path):
    try:
        with open(os.path.join(source, path), encoding="utf-8") as f:
            return f.read()
    except OSError:
        return None


def units(source):
    """{NAME: (has NAME.cpp, has NAME.h)} of tools/zelname/."""
    found = {}
    for name in os.listdir(os.path.join(source, TOOL)):
        stem, ext = os.path.splitext(name)
        if ext in (".cpp", ".h") and name != "zelname.cpp":
            cpp, h = found.get(stem, (False, False))
            found[stem] = (cpp or ext == ".cpp", h or ext == ".h")
    return found


def check(source):
    problems = []
    found = units(source)

    cmake = read(source, f"{TOOL}/CMakeLists.txt") or ""
    match = re.search(r"add_library\(\s*zelname_routines\s+(?:STATIC\s+)?([^)]*)\)", cmake)
    if not match:
        problems.append(f"{TOOL}/CMakeLists.txt: no add_library(zelname_routines ...) read")
    cmake_sources = set(match.group(1).split()) if match else set()

    try:
        blueprint = android_bp.Blueprint(os.path.join(source, "Android.bp"))
        module = blueprint.by_name.get(ROUTINES)
        bp_sources = set(module.props.get("srcs", [])) if module else set()
        if module is None:
            problems.append(f"Android.bp: no {ROUTINES} module")
    except (OSError, android_bp.BlueprintError) as error:
        problems.append(f"Android.bp: {error}")
        bp_sources = set()

    tests_cmake = read(source, "tests/zelname/CMakeLists.txt") or ""
    test_sources = set()
    for _, sources in re.findall(r"zelutils_add_gtest\((\w+)\s+SOURCES\s+([^)]*?)(?:\s+LIBS\b[^)]*)?\)", tests_cmake):
        test_sources.update(sources.split())

    contributing = read(source, "CONTRIBUTING.md") or ""
    row = next((line for line in contributing.splitlines() if line.startswith(f"| `{TOOL}/` |")), None)
    if row is None or CONCERNS not in row:
        problems.append(f"CONTRIBUTING.md: no \"Where things go\" row for `{TOOL}/` listing its units after"
                        f" \"{CONCERNS}\"")
        doc_units = None  # said once, not again for each unit
    else:
        doc_units = set(re.findall(r"`([A-Za-z0-9_]+)`", row.split(CONCERNS, 1)[1].split(";", 1)[0]))

    main = read(source, f"{TOOL}/zelname.cpp") or ""
    opening = []
    for line in main.splitlines():
        if not line.startswith("//"):
            break
        opening.append(line)
    comment_headers = set(re.findall(r"\b([A-Za-z0-9_]+)\.h\b", "\n".join(opening)))

    for name in sorted(found):
        cpp, h = found[name]
        missing = []
        if cpp and f"{name}.cpp" not in cmake_sources:
            missing.append(f"{name}.cpp in {TOOL}/CMakeLists.txt's add_library(zelname_routines ...)")
        if cpp and f"{TOOL}/{name}.cpp" not in bp_sources:
            missing.append(f"\"{TOOL}/{name}.cpp\" in Android.bp's {ROUTINES} srcs")
        if not os.path.exists(os.path.join(source, "tests/zelname", f"{name}_test.cpp")):
            missing.append(f"its unit test tests/zelname/{name}_test.cpp, in a zelutils_add_gtest's SOURCES of"
                           " tests/zelname/CMakeLists.txt")
        elif f"{name}_test.cpp" not in test_sources:
            missing.append(f"{name}_test.cpp in a zelutils_add_gtest's SOURCES of tests/zelname/CMakeLists.txt")
        if doc_units is not None and name not in doc_units:
            missing.append(f"`{name}` (what it does) in CONTRIBUTING.md's \"Where things go\", {TOOL}/ row")
        if h and name not in comment_headers:
            missing.append(f"{name}.h in {TOOL}/zelname.cpp's opening comment")
        if missing:
            problems.append(f"{TOOL}/{name}: a unit; add {'; '.join(missing)}")
    listed = {
        f"{TOOL}/CMakeLists.txt's zelname_routines": {os.path.splitext(s)[0] for s in cmake_sources},
        f"Android.bp's {ROUTINES}": {os.path.splitext(os.path.basename(s))[0] for s in bp_sources},
        "CONTRIBUTING.md's \"Where things go\"": doc_units or set(),
        f"{TOOL}/zelname.cpp's opening comment": comment_headers,
    }
    for name in sorted(set().union(*listed.values()) - set(found)):
        places = [place for place, names in listed.items() if name in names]
        problems.append(f"{TOOL}/{name}: no unit (no {name}.cpp or {name}.h), but named in {', '.join(places)}:"
                        " drop it there, or rename it")
    return problems, found


# The self-test's tree: two units with a .cpp, one header-only.
FIXTURE = {
    f"{TOOL}/zelname.cpp": "// zelname: the options, over alpha.h, beta.h and gamma.h.\n#include \"alpha.h\"\n",
    f"{TOOL}/alpha.cpp": "", f"{TOOL}/alpha.h": "", f"{TOOL}/beta.cpp": "", f"{TOOL}/beta.h": "",
    f"{TOOL}/gamma.h": "",
    f"{TOOL}/CMakeLists.txt": "add_library(zelname_routines STATIC alpha.cpp\n  beta.cpp)\n",
    "tests/zelname/alpha_test.cpp": "", "tests/zelname/beta_test.cpp": "", "tests/zelname/gamma_test.cpp": "",
    "tests/zelname/CMakeLists.txt": ("zelutils_add_gtest(one_test SOURCES alpha_test.cpp LIBS zelname_routines)\n"
                                     "zelutils_add_gtest(units_test\n  SOURCES beta_test.cpp gamma_test.cpp\n"
                                     "  LIBS zelname_routines)\n"),
    "Android.bp": ('cc_defaults {\n    name: "zelname_routines_defaults",\n    srcs: [\n'
                   '        "tools/zelname/alpha.cpp",\n        "tools/zelname/beta.cpp",\n    ],\n}\n'),
    "CONTRIBUTING.md": ("| path | what |\n| --- | --- |\n| `tools/zelname/` | the decoder: `zelname.cpp` (`main`)"
                        " over its routines, one file a concern: `alpha` (a), `beta`, `gamma` (bytes); its"
                        " manual page (`zelname.1`) |\n"),
}


def self_test():
    cases = [
        # (what, {path: text or None to remove}, a word the one line must hold or None to accept)
        ("the fixture tree", {}, None),
        ("a new unit, delta.cpp and delta.h, listed nowhere",
         {f"{TOOL}/delta.cpp": "", f"{TOOL}/delta.h": ""},
         "tools/zelname/delta: a unit; add delta.cpp in tools/zelname/CMakeLists.txt"),
        ("a new unit listed everywhere", {
            f"{TOOL}/delta.cpp": "", f"{TOOL}/delta.h": "", "tests/zelname/delta_test.cpp": "",
            f"{TOOL}/CMakeLists.txt": "add_library(zelname_routines STATIC alpha.cpp beta.cpp delta.cpp)\n",
            "Android.bp": ('cc_defaults {\n    name: "zelname_routines_defaults",\n    srcs: ["tools/zelname/alpha.cpp",'
                           ' "tools/zelname/beta.cpp", "tools/zelname/delta.cpp"],\n}\n'),
            "tests/zelname/CMakeLists.txt": "zelutils_add_gtest(t SOURCES alpha_test.cpp beta_test.cpp gamma_test.cpp"
                                            " delta_test.cpp LIBS zelname_routines)\n",
            "CONTRIBUTING.md": "| `tools/zelname/` | one file a concern: `alpha`, `beta`, `gamma`, `delta`; more |\n",
            f"{TOOL}/zelname.cpp": "// over alpha.h, beta.h, gamma.h and delta.h.\n",
        }, None),
        ("beta.cpp missing from the CMake library", {f"{TOOL}/CMakeLists.txt": "add_library(zelname_routines STATIC alpha.cpp)\n"},
         "beta.cpp in tools/zelname/CMakeLists.txt's add_library"),
        ("beta.cpp missing from Android.bp", {"Android.bp": 'cc_defaults {\n    name: "zelname_routines_defaults",\n'
                                              '    srcs: ["tools/zelname/alpha.cpp"],\n}\n'},
         "\"tools/zelname/beta.cpp\" in Android.bp's zelname_routines_defaults srcs"),
        ("gamma_test.cpp in no test binary",
         {"tests/zelname/CMakeLists.txt": "zelutils_add_gtest(t SOURCES alpha_test.cpp beta_test.cpp LIBS x)\n"},
         "gamma_test.cpp in a zelutils_add_gtest's SOURCES"),
        ("a unit without its test file", {"tests/zelname/gamma_test.cpp": None},
         "its unit test tests/zelname/gamma_test.cpp"),
        ("beta missing from CONTRIBUTING.md's row",
         {"CONTRIBUTING.md": "| `tools/zelname/` | one file a concern: `alpha`, `gamma`; `beta` after it |\n"},
         "`beta` (what it does) in CONTRIBUTING.md"),
        ("gamma.h missing from zelname.cpp's opening comment",
         {f"{TOOL}/zelname.cpp": "// over alpha.h and beta.h.\n#include \"gamma.h\"\n"},
         "gamma.h in tools/zelname/zelname.cpp's opening comment"),
        ("a unit removed, still listed everywhere", {f"{TOOL}/beta.cpp": None, f"{TOOL}/beta.h": None,
                                                    "tests/zelname/beta_test.cpp": None},
         "tools/zelname/beta: no unit (no beta.cpp or beta.h), but named in"),
        ("CONTRIBUTING.md's row without its list", {"CONTRIBUTING.md": "| `tools/zelname/` | the decoder |\n"},
         "no \"Where things go\" row for `tools/zelname/`"),
    ]
    failures = 0
    for what, changes, want in cases:
        work = tempfile.mkdtemp()
        try:
            for path, text in {**FIXTURE, **changes}.items():
                full = os.path.join(work, path)
                if text is None:
                    continue
                os.makedirs(os.path.dirname(full), exist_ok=True)
                with open(full, "w", encoding="utf-8") as f:
                    f.write(text)
            problems, _ = check(work)
        finally:
            shutil.rmtree(work)
        if want is None:
            good = not problems
        else:
            # One line for the one fault, naming it.
            good = len(problems) == 1 and want in problems[0]
        failures += not good
        print(f"{'ok  ' if good else 'FAIL'} {'accept' if want is None else 'reject'}: {what}")
        if not good:
            for problem in problems or ["(no problem found)"]:
                print(f"    {problem}")
    print(f"{failures} failed")
    return 1 if failures else 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    if len(argv) != 2:
        sys.exit(__doc__)
    problems, found = check(argv[1])
    for problem in problems:
        print(problem)
    if problems:
        return 1
    print(f"ok: {len(found)} units of {TOOL}/ ({', '.join(sorted(found))}), each where it is listed")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
