#!/usr/bin/env python3
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# Needs: python3
"""Android.bp and TEST_MAPPING: what only the platform's build system uses,
checked against the tree (tests/platform/android_bp_build.py builds the rest).

Paths: every srcs, data, version_script, license_text and include directory
entry exists, each corpus glob's directory exists and a seed corpus glob
matches a file. Tests: each cc_test lists the sources of the CMake test
binary of the same purpose (cc_test libNAME is zelutils_add_gtest NAME in
tests/CMakeLists.txt), is host_supported and in the general-tests suite, and
TEST_MAPPING runs every cc_test in presubmit on the device and on the host.
Every cc module host_supported. Fuzzers: one cc_fuzz for each fuzz/fuzz_*.cpp, whose corpus is its seeds in
fuzz/corpus/NAME and its reproducers in fuzz/regressions/NAME. The licence
module, the library's vendor_available, exceptions in no module but those
whose code throws or catches, and the log_sink values against
CMakeLists.txt's ZELUTILS_LOG_SINK.
Usage: android_bp_check.py ROOT"""
import glob
import json
import os
import re
import sys

# The reader is imported from beside this script, leaving no bytecode in the tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import android_bp  # noqa: E402

root = sys.argv[1]
failures = []


def fail(message):
    failures.append(message)


try:
    blueprint = android_bp.Blueprint(os.path.join(root, "Android.bp"))
except android_bp.BlueprintError as error:
    print("FAIL Android.bp: %s" % error)
    sys.exit(1)
modules = [(module.kind, module.props) for module in blueprint.modules]
by_name = {props.get("name"): (kind, props) for kind, props in modules if "name" in props}
cmake_top = open(os.path.join(root, "CMakeLists.txt")).read()
# The test binaries are declared in the CMakeLists.txt of each area folder.
cmake_tests = []
for area in sorted(os.listdir(os.path.join(root, "tests"))):
    listfile = os.path.join(root, "tests", area, "CMakeLists.txt")
    if os.path.isfile(listfile):
        cmake_tests.append(("tests/" + area, open(listfile).read()))


def module(name, kind):
    found = by_name.get(name)
    if not found or found[0] != kind:
        fail("no %s module %s" % (kind, name))
        return {}
    return found[1]


def resolved(props):
    """The module's properties with its defaults merged, as Soong applies them."""
    return blueprint.resolve(props["name"]) if props.get("name") in blueprint.by_name else props


# Paths.
for kind, props in modules:
    name = props.get("name", kind)
    for prop in ("srcs", "data", "license_text", "local_include_dirs", "export_include_dirs",
                 "include_dirs", "version_script"):
        paths = props.get(prop, [])
        for path in [paths] if isinstance(paths, str) else paths:
            if not glob.glob(os.path.join(root, path)):
                fail("%s %s: %s: no such file %s" % (kind, name, prop, path))
    # The fuzz infrastructure packages what the globs match; a reproducer
    # directory may be empty, a seed directory may not.
    for pattern in props.get("corpus", []):
        if not os.path.isdir(os.path.join(root, os.path.dirname(pattern))):
            fail("%s %s: corpus %s: no such directory" % (kind, name, pattern))
        elif "corpus/" in pattern and not glob.glob(os.path.join(root, pattern)):
            fail("%s %s: corpus %s matches nothing" % (kind, name, pattern))

# Licence.
package = [props for kind, props in modules if kind == "package"]
licence_names = package[0].get("default_applicable_licenses", []) if package else []
if len(licence_names) != 1:
    fail("package { default_applicable_licenses } must name one license module")
else:
    licence = module(licence_names[0], "license")
    if licence.get("license_kinds") != ["SPDX-license-identifier-Apache-2.0"]:
        fail("license %s: license_kinds %s" % (licence_names[0], licence.get("license_kinds")))
    if licence.get("license_text") != ["LICENSE"]:
        fail("license %s: license_text %s" % (licence_names[0], licence.get("license_text")))

# The library: vendor modules may link it (the platform's build alone reads
# vendor_available; the rest of the library's properties its build shows).
library = module("libzelutils", "cc_library_shared")
if library.get("vendor_available") is not True:
    fail("libzelutils: vendor_available is %r, not True" % library.get("vendor_available"))
# Exceptions are off in Soong unless a module asks: the library needs them for
# its out-of-memory stop, and the allocation test's operator new throws.
# Everything else must build without them, as it does on the device. (Code
# that needs them and lacks them fails to build; this is the other side.)
needing_sources = {os.path.relpath(path, root)
                   for pattern in ("*/*.cpp", "tests/*/*.cpp") for path in glob.glob(os.path.join(root, pattern))
                   if re.search(r"\b(throw|try)\b", open(path).read())}
for cc in blueprint.cc_modules():
    merged = blueprint.resolve(cc.name)
    has = "-fexceptions" in merged.get("cppflags", []) + merged.get("cflags", [])
    needs = needing_sources.intersection(merged.get("srcs", []))
    if has and not needs:
        fail("%s %s turns exceptions on; only code that throws or catches needs them"
             % (cc.kind, cc.name))
    if needs and not has:
        fail("%s %s: %s throws or catches, but its flags leave exceptions off"
             % (cc.kind, cc.name, " ".join(sorted(needs))))
# The sink choice: the same values as ZELUTILS_LOG_SINK (what each does, the
# library built for each shows).
cmake_sinks = re.search(r"ZELUTILS_LOG_SINK PROPERTY STRINGS ([\w ]+)\)", cmake_top).group(1).split()
variable = module("log_sink", "soong_config_string_variable")
if variable.get("values") != cmake_sinks:
    fail("log_sink values %s, CMake's ZELUTILS_LOG_SINK %s" % (variable.get("values"), cmake_sinks))

# Every cc module has a host variant: the tests and fuzzers run on the
# development machine (TEST_MAPPING's host entries, atest --host), and so do
# the benchmark and zelname (adb logcat | zelname --annotate); the library
# they link must have one too.
for cc in blueprint.cc_modules():
    if blueprint.resolve(cc.name).get("host_supported") is not True:
        fail("%s %s is not host_supported: the platform would build no host variant of it"
             % (cc.kind, cc.name))

# Tests: sources, host support, TEST_MAPPING.
tests_in_bp = {props["name"]: props for kind, props in modules if kind == "cc_test"}
tests_in_cmake = {}
for area, text in cmake_tests:
    for name, sources in re.findall(r"zelutils_add_gtest\((\w+)\s+SOURCES\s+([^)]*?)(?:\s+LIBS\b[^)]*)?\)",
                                    text):
        tests_in_cmake["lib" + name] = sorted(
            source.replace("${ZELUTILS_TEST_SUPPORT_DIR}", "tests/support") if source.startswith("$")
            else area + "/" + source for source in sources.split())
for name, props in sorted(tests_in_bp.items()):
    if name not in tests_in_cmake:
        fail("cc_test %s: no CMake test binary %s" % (name, name[3:]))
    elif sorted(props.get("srcs", [])) != tests_in_cmake[name]:
        fail("cc_test %s: srcs %s, but CMake builds %s from %s"
             % (name, " ".join(props.get("srcs", [])), name[3:], " ".join(tests_in_cmake[name])))
    merged = resolved(props)
    if merged.get("host_supported") is not True:
        fail("cc_test %s is not host_supported, but TEST_MAPPING runs it on the host" % name)
    if "general-tests" not in merged.get("test_suites", []):
        fail("cc_test %s: test_suites %s lack general-tests, where presubmit finds it"
             % (name, merged.get("test_suites", [])))
if not tests_in_bp:
    fail("no cc_test module found")
mapping = json.load(open(os.path.join(root, "TEST_MAPPING")))
presubmit = mapping.get("presubmit", [])
device = {entry["name"] for entry in presubmit if not entry.get("host")}
host = {entry["name"] for entry in presubmit if entry.get("host")}
for where, names in (("device", device), ("host", host)):
    if names != set(tests_in_bp):
        fail("TEST_MAPPING presubmit (%s) runs %s; the cc_test modules are %s"
             % (where, sorted(names), sorted(tests_in_bp)))

# Fuzzers: one cc_fuzz per target, with its corpus.
fuzzers = {os.path.basename(path)[len("fuzz_"):-len(".cpp")]
           for path in glob.glob(os.path.join(root, "fuzz", "fuzz_*.cpp"))}
fuzz_modules = {}
for kind, props in modules:
    if kind == "cc_fuzz":
        for source in props.get("srcs", []):
            match = re.match(r"fuzz/fuzz_(\w+)\.cpp$", source)
            if match:
                fuzz_modules[match.group(1)] = props
if set(fuzz_modules) != fuzzers:
    fail("cc_fuzz modules cover %s; fuzz/ has %s" % (sorted(fuzz_modules), sorted(fuzzers)))
for target, props in fuzz_modules.items():
    for corpus in ("corpus", "regressions"):
        pattern = "fuzz/%s/%s/*" % (corpus, target)
        if os.path.isdir(os.path.join(root, os.path.dirname(pattern))) and \
                pattern not in props.get("corpus", []):
            fail("cc_fuzz %s: corpus lacks %s" % (props.get("name"), pattern))

for failure in failures:
    print("FAIL " + failure)
print("%d modules, %d cc_test, %d cc_fuzz checked; %d failed"
      % (len(modules), len(tests_in_bp), len(fuzz_modules), len(failures)))
sys.exit(1 if failures else 0)
