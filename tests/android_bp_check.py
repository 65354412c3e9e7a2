#!/usr/bin/env python3
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
"""Android.bp against the tree and against what the platform build must say.

Paths: every srcs, data, version_script, license_text and local_include_dirs
entry exists, and each corpus glob matches a file. Tests: each cc_test lists
the sources of the CMake test binary of the same purpose (cc_test libNAME is
zelutils_add_gtest NAME in tests/CMakeLists.txt), TEST_MAPPING runs every
cc_test in presubmit on the device and on the host, and there is one cc_fuzz
for each fuzz/fuzz_*.cpp, with its seed corpus. Properties: the licence
module, the library's vendor_available, host_supported, version script,
visibility flags and -fexceptions (no other module turns exceptions on), each
log_sink branch's cflags and shared_libs against CMakeLists.txt's choices, and
zelname's version against project(VERSION).
Usage: android_bp_check.py ROOT"""
import glob
import json
import os
import re
import sys

root = sys.argv[1]
failures = []


def fail(message):
    failures.append(message)


def parse(text):
    """Blueprint: a list of (module type, properties) and variable assignments."""
    text = re.sub(r"//[^\n]*", "", text)
    tokens = re.findall(r'"(?:[^"\\]|\\.)*"|[A-Za-z_][\w]*|[{}\[\]:,=]', text)
    pos = 0

    def value():
        nonlocal pos
        token = tokens[pos]
        pos += 1
        if token.startswith('"'):
            return json.loads(token)
        if token in ("true", "false"):
            return token == "true"
        if token == "[":
            items = []
            while tokens[pos] != "]":
                items.append(value())
                if tokens[pos] == ",":
                    pos += 1
            pos += 1
            return items
        if token == "{":
            props = {}
            while tokens[pos] != "}":
                key = tokens[pos]
                assert tokens[pos + 1] == ":", "expected ':' after " + key
                pos += 2
                props[key] = value()
                if tokens[pos] == ",":
                    pos += 1
            pos += 1
            return props
        raise ValueError("unexpected " + token)

    modules = []
    while pos < len(tokens):
        kind = tokens[pos]
        pos += 1
        modules.append((kind, value()))
    return modules


modules = parse(open(os.path.join(root, "Android.bp")).read())
by_name = {props.get("name"): (kind, props) for kind, props in modules if "name" in props}
cmake_top = open(os.path.join(root, "CMakeLists.txt")).read()
cmake_tests = open(os.path.join(root, "tests", "CMakeLists.txt")).read()


def module(name, kind):
    found = by_name.get(name)
    if not found or found[0] != kind:
        fail("no %s module %s" % (kind, name))
        return {}
    return found[1]


def flags(props, prop):
    """A property of the module and of every defaults it names, in order."""
    values = []
    for default in props.get("defaults", []):
        values += flags(by_name.get(default, ("", {}))[1], prop)
    own = props.get(prop, [])
    return values + (own if isinstance(own, list) else [own])


# Paths.
for kind, props in modules:
    name = props.get("name", kind)
    for prop in ("srcs", "data", "license_text", "local_include_dirs", "version_script"):
        paths = props.get(prop, [])
        for path in [paths] if isinstance(paths, str) else paths:
            if not os.path.exists(os.path.join(root, path)):
                fail("%s %s: %s: no such file %s" % (kind, name, prop, path))
    for pattern in props.get("corpus", []):
        if "corpus/" in pattern and not glob.glob(os.path.join(root, pattern)):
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

# The library.
library = module("libzelutils", "cc_library_shared")
for prop, want in (("vendor_available", True), ("host_supported", True),
                   ("version_script", "cmake/zelutils.map"), ("export_include_dirs", ["include"])):
    if library.get(prop) != want:
        fail("libzelutils: %s is %r, not %r" % (prop, library.get(prop), want))
for prop, flag in (("cflags", "-fvisibility=hidden"), ("cppflags", "-fvisibility-inlines-hidden"),
                   ("cppflags", "-fexceptions")):
    if flag not in flags(library, prop):
        fail("libzelutils: %s lacks %s" % (prop, flag))
# Exceptions are off in Soong unless a module asks: the library needs them for
# its out-of-memory stop, and the allocation test's operator new throws.
# Everything else must build without them, as it does on the device.
throwing_sources = {path for path in glob.glob(os.path.join(root, "tests", "*.cpp"))
                    if re.search(r"\bthrow\b", open(path).read())}
for kind, props in modules:
    name = props.get("name")
    has = "-fexceptions" in flags(props, "cppflags") + flags(props, "cflags")
    throws = any(os.path.join(root, source) in throwing_sources for source in props.get("srcs", []))
    if props is not library and has and not throws:
        fail("%s %s turns exceptions on; only the library and code that throws need them" % (kind, name))
    if throws and not has:
        fail("%s %s throws, but its flags leave exceptions off" % (kind, name))
if "libzelutils_log_sink_defaults" not in library.get("defaults", []):
    fail("libzelutils does not use the log sink defaults")

# The sink choice: the same values as ZELUTILS_LOG_SINK, and each branch's flags.
cmake_sinks = re.search(r"ZELUTILS_LOG_SINK PROPERTY STRINGS ([\w ]+)\)", cmake_top).group(1).split()
variable = module("log_sink", "soong_config_string_variable")
if variable.get("values") != cmake_sinks:
    fail("log_sink values %s, CMake's ZELUTILS_LOG_SINK %s" % (variable.get("values"), cmake_sinks))
branches = module("libzelutils_log_sink_defaults", "zelutils_cc_defaults").get(
    "soong_config_variables", {}).get("log_sink", {})
want_branches = {
    "stderr": {"cflags": ["-DZELUTILS_LOG_SINK_STDERR"]},
    "android": {"cflags": ["-DZELUTILS_LOG_SINK_ANDROID"], "shared_libs": ["liblog"]},
}
if branches != want_branches:
    fail("log_sink branches %s, not %s" % (branches, want_branches))

# zelname's version.
version = re.search(r"project\(ZelUtils VERSION ([0-9.]+)", cmake_top).group(1)
zelname = module("zelname", "cc_binary")
if '-DZELUTILS_VERSION="%s"' % version not in zelname.get("cflags", []):
    fail("zelname: cflags %s lack -DZELUTILS_VERSION=\"%s\"" % (zelname.get("cflags"), version))

# Tests: sources, host support, TEST_MAPPING.
tests_in_bp = {props["name"]: props for kind, props in modules if kind == "cc_test"}
tests_in_cmake = {}
for name, sources in re.findall(r"zelutils_add_gtest\((\w+)\s+SOURCES\s+([^)]*?)(?:\s+LIBS\b[^)]*)?\)",
                                cmake_tests):
    tests_in_cmake["lib" + name] = sorted("tests/" + source for source in sources.split())
for name, props in sorted(tests_in_bp.items()):
    if name not in tests_in_cmake:
        fail("cc_test %s: no CMake test binary %s" % (name, name[3:]))
    elif sorted(props.get("srcs", [])) != tests_in_cmake[name]:
        fail("cc_test %s: srcs %s, but CMake builds %s from %s"
             % (name, " ".join(props.get("srcs", [])), name[3:], " ".join(tests_in_cmake[name])))
    if True not in flags(props, "host_supported"):
        fail("cc_test %s is not host_supported" % name)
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
    if "fuzz/corpus/%s/*" % target not in props.get("corpus", []):
        fail("cc_fuzz %s: no corpus fuzz/corpus/%s/*" % (props.get("name"), target))

for failure in failures:
    print("FAIL " + failure)
print("%d modules, %d cc_test, %d cc_fuzz checked; %d failed"
      % (len(modules), len(tests_in_bp), len(fuzz_modules), len(failures)))
sys.exit(1 if failures else 0)
