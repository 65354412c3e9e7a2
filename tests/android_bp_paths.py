#!/usr/bin/env python3
"""Android.bp against the tree: every path in a srcs, data or version_script
exists, and each cc_test lists the same sources as the CMake test binary of the
same purpose (cc_test libNAME is zelutils_add_gtest NAME in tests/CMakeLists.txt).
Relies on bpfmt's canonical layout, which the android-bp suite checks first.
Usage: android_bp_paths.py ROOT"""
import os
import re
import sys

root = sys.argv[1]
bp = open(os.path.join(root, "Android.bp")).read()
cmake = open(os.path.join(root, "tests", "CMakeLists.txt")).read()
failures = []

# Top-level modules: "type {" at the start of a line up to the matching "}".
modules = re.findall(r"^(\w+) \{\n(.*?)^\}", bp, re.S | re.M)


def strings(body, prop):
    match = re.search(r"^    %s: (\[.*?\]|\"[^\"]*\")" % prop, body, re.S | re.M)
    return re.findall(r"\"([^\"]+)\"", match.group(1)) if match else []


tests_in_bp = {}
for kind, body in modules:
    name = (strings(body, "name") or ["?"])[0]
    for prop in ("srcs", "data", "version_script"):
        for path in strings(body, prop):
            if not os.path.isfile(os.path.join(root, path)):
                failures.append("%s %s: %s: no such file" % (kind, name, prop) + " " + path)
    if kind == "cc_test":
        tests_in_bp[name] = sorted(strings(body, "srcs"))

tests_in_cmake = {}
for name, sources in re.findall(r"zelutils_add_gtest\((\w+)\s+SOURCES\s+([^)]*?)(?:\s+LIBS\b[^)]*)?\)", cmake):
    tests_in_cmake["lib" + name] = sorted("tests/" + source for source in sources.split())

for name, sources in sorted(tests_in_bp.items()):
    if name not in tests_in_cmake:
        failures.append("cc_test %s: no CMake test binary %s" % (name, name[3:]))
    elif sources != tests_in_cmake[name]:
        failures.append("cc_test %s: srcs %s, but CMake builds %s from %s"
                        % (name, " ".join(sources), name[3:], " ".join(tests_in_cmake[name])))
if not tests_in_bp:
    failures.append("no cc_test module found")

for failure in failures:
    print("FAIL " + failure)
print("%d cc_test modules match their CMake binaries; %d failed" % (len(tests_in_bp), len(failures)))
sys.exit(1 if failures else 0)
