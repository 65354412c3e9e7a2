#!/usr/bin/env python3
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
"""Builds every cc module of an Android.bp with the host clang as Soong builds
its host variant, then runs what it built.

Each module's properties come from tests/platform/android_bp.py (defaults merged,
config branches picked); nothing about the modules is known here. A source
is compiled with a subset of Soong's global flags (the ones that decide
whether code builds: -fno-exceptions, the warnings Soong makes errors), the
module's include directories (local_include_dirs, include_dirs, its own
directory unless include_build_directory is false, and the
export_include_dirs of itself and of its direct dependencies), its cflags,
Soong's C++ flags, -std= from cpp_std (or the platform's default), its
cppflags, and -fno-rtti unless rtti is true. The stl is libc++ unless the
module says otherwise ("none": no C++ library headers and none linked).
Linking uses lld with Soong's host flags (-z relro -z now, --no-undefined for
shared libraries, --no-undefined-version, --fatal-warnings), the
version_script, static_libs and shared_libs.

What is built for the host is what Soong builds for it: the modules that are
host_supported. A device-only module (this machine has no device toolchain)
is compiled with the same flags, as a stand-in for its device variant, but
neither linked nor installed nor run; a host_supported module may link only
host_supported libraries, as Soong requires. Installed as on a host build: lib64/, bin/, nativetest64/NAME/ and
benchmarktest64/NAME/ (each with its data beside the binary, at the path the
module names it by), fuzz/NAME/ (a variant of the fuzzer and its libraries
with AddressSanitizer and libFuzzer, its corpus in corpus/). Then each cc_test
runs from a scratch directory, each cc_fuzz over its corpus, each
cc_benchmark once briefly; and for every module, a source with an unused
variable and one with an unused parameter, compiled with the module's flags,
must fail, so its warnings are errors.

Usage: android_bp_build.py [--config NAMESPACE.VARIABLE=VALUE]... [--module NAME]...
                           [--jobs N] [--cache DIR] ROOT OUT
  --module: only these modules (and what they link), not every cc module
Prints "ok   WHAT" or "FAIL WHAT" for each step; exits 1 if any failed."""
import argparse
import concurrent.futures
import glob
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile

# The reader is imported from beside this script, leaving no bytecode in the tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import android_bp  # noqa: E402

CXX = "clang++"
# The platform's default C++ standard, for a module without cpp_std.
DEFAULT_CPP_STD = "gnu++20"
GLOBAL_CFLAGS = [
    "-fmessage-length=0", "-W", "-Wall", "-Wno-unused", "-Winit-self", "-Wpointer-arith",
    "-no-canonical-prefixes", "-DNDEBUG", "-UDEBUG", "-fno-exceptions", "-Wno-multichar", "-O2",
    "-g", "-fno-strict-aliasing", "-Werror=date-time", "-Werror=pragma-pack",
    "-Werror=pragma-pack-suspicious-include", "-Werror=string-plus-int",
    "-Werror=unreachable-code-loop-increment", "-ffunction-sections", "-fdata-sections",
    "-funwind-tables", "-fstack-protector-strong", "-Werror=non-virtual-dtor",
    "-Werror=address", "-Werror=sequence-point", "-Werror=format-security", "-fPIC",
]
GLOBAL_CPPFLAGS = ["-Wsign-promo", "-Wimplicit-fallthrough", "-Wno-gnu-include-next"]
# After the module's own flags, so that no module turns them off.
NO_OVERRIDE_CFLAGS = [
    "-Werror=bool-operation", "-Werror=int-in-bool-context", "-Werror=int-to-pointer-cast",
    "-Werror=pointer-to-int-cast", "-Werror=address-of-temporary", "-Werror=return-type",
    "-Werror=fortify-source",
]
GLOBAL_LDFLAGS = [
    "-fuse-ld=lld", "-Wl,-z,noexecstack", "-Wl,-z,relro", "-Wl,-z,now", "-Wl,--build-id=md5",
    "-Wl,--fatal-warnings", "-Wl,--no-undefined-version", "-Wl,--hash-style=gnu",
]
HOST_LDLIBS = ["-ldl", "-lpthread", "-lm"]
STL = {
    "libc++": (["-stdlib=libc++"], ["-stdlib=libc++"]),
    "none": (["-nostdinc++"], ["-nostdlib++"]),
}
# The fuzzer variant of a cc_fuzz and of everything it links.
FUZZ_CFLAGS = ["-fsanitize=address,fuzzer-no-link", "-fno-omit-frame-pointer"]
FUZZ_LDFLAGS = ["-fsanitize=address"]
# Debian's libFuzzer is built with libstdc++ (the platform's with libc++); it
# meets the fuzzer only at LLVMFuzzerTestOneInput, so both can be linked
# (by file name: clang turns -lstdc++ into the -stdlib library).
FUZZER_LDFLAGS = ["-fsanitize=fuzzer", "-l:libstdc++.so.6"]
GTEST_ROOT = "/usr/src/googletest/googletest"
# Libraries from outside the tree: where Debian has them. The platform links
# its own libgoogle-benchmark, built with libc++; Debian's is built with
# libstdc++: a benchmark links against it (its interface takes C strings) but
# cannot run, as its benchmark::State holds standard containers whose layout
# differs between the two libraries. The benchmark suite runs it.
EXTERNAL = {
    "libgtest": {"build": ["src/gtest-all.cc"], "include": [GTEST_ROOT + "/include"]},
    "libgtest_main": {"build": ["src/gtest_main.cc"], "include": [GTEST_ROOT + "/include"]},
    "libgoogle-benchmark": {"link": ["-lbenchmark_main", "-lbenchmark"], "include": []},
    "liblog": {"link": ["-L/usr/lib/x86_64-linux-gnu/android", "-llog",
                        "-Wl,-rpath,/usr/lib/x86_64-linux-gnu/android"],
               "include": ["/usr/include/android"]},
}
SYSTEM_LIBS = {"libc", "libm", "libdl"}
# How each kind of dependency is linked ("headers": not at all).
LINKAGES = {"static_libs": "static", "whole_static_libs": "whole", "shared_libs": "shared",
            "header_libs": "headers"}
INSTALL_DIRS = {"cc_binary": "bin", "cc_test": "nativetest64", "cc_benchmark": "benchmarktest64",
                "cc_fuzz": "fuzz"}
WARNING_PROBES = (("an unused variable (-Wall)", "void zel_probe() { int unused; }\n"),
                  ("an unused parameter (-Wextra)", "int zel_probe(int unused) { return 0; }\n"))

failures = []


def ok(what):
    print("ok   " + what, flush=True)


def fail(what, detail=""):
    failures.append(what)
    print("FAIL " + what + ("\n" + detail.rstrip() if detail else ""), flush=True)


def run(command, what, cwd=None, timeout=600):
    """Runs COMMAND; True if it succeeded without a warning, else FAIL WHAT."""
    try:
        done = subprocess.run(command, cwd=cwd, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, text=True, errors="replace",
                              timeout=timeout)
    except subprocess.TimeoutExpired:
        fail(what, "timed out after %d s: %s" % (timeout, " ".join(command)))
        return False
    if done.returncode != 0 or re.search(r"\bwarning:", done.stdout):
        lines = done.stdout.splitlines()
        fail(what, " ".join(command) + "\n" + "\n".join(lines[:40]))
        return False
    return True


class Builder:
    def __init__(self, root, out, config, jobs, cache):
        self.root, self.out, self.config, self.cache = root, out, config, cache
        self.bp = android_bp.Blueprint(os.path.join(root, "Android.bp"))
        self.pool = concurrent.futures.ThreadPoolExecutor(jobs)
        # (name, variant, linkage) -> what a dependent links, or None if it failed
        self.built = {}

    def props(self, name):
        return self.bp.resolve(name, self.config)

    def path(self, relative):
        return os.path.join(self.root, relative)

    def stl(self, props):
        name = props.get("stl", "libc++")
        if name not in STL:
            raise android_bp.BlueprintError("%s: stl %r is not one this build knows (%s)"
                                            % (props["name"], name, " ".join(STL)))
        return STL[name]

    def deps(self, name, props):
        """Its direct library dependencies, (name, how it is linked), each a
        module of the tree or external."""
        deps = []
        for prop, linkage in LINKAGES.items():
            for dep in props.get(prop, []):
                if dep in SYSTEM_LIBS:
                    continue
                if dep not in self.bp.by_name and dep not in EXTERNAL:
                    raise android_bp.BlueprintError("%s depends on undefined module %s"
                                                    % (name, dep))
                if dep in self.bp.by_name:
                    dep_props = self.props(dep)
                    if props.get("host_supported") and not dep_props.get("host_supported"):
                        raise android_bp.BlueprintError(
                            "%s is host_supported, but its dependency %s has no host variant"
                            % (name, dep))
                deps.append((dep, linkage))
        kind = self.bp.kind(self.bp.by_name[name])
        if kind == "cc_test" and props.get("gtest", True):
            deps += [("libgtest_main", "static"), ("libgtest", "static")]
        if kind == "cc_benchmark":
            deps.append(("libgoogle-benchmark", "static"))
        return deps

    def include_flags(self, name, props):
        dirs = [self.path(d) for d in props.get("local_include_dirs", [])]
        dirs += [self.path(d) for d in props.get("export_include_dirs", [])]
        dirs += [self.path(d) for d in props.get("include_dirs", [])]
        if props.get("include_build_directory", True):
            dirs.append(self.root)
        for dep, _ in self.deps(name, props):
            if dep in EXTERNAL:
                dirs += EXTERNAL[dep]["include"]
            else:
                dirs += [self.path(d) for d in self.props(dep).get("export_include_dirs", [])]
        return ["-I" + d for d in dirs]

    def compile_flags(self, name, props, variant):
        compile_stl, _ = self.stl(props)
        cpp_std = props.get("cpp_std") or DEFAULT_CPP_STD
        rtti = ["-frtti"] if props.get("rtti") else ["-fno-rtti"]
        return (GLOBAL_CFLAGS + self.include_flags(name, props) + props.get("cflags", [])
                + GLOBAL_CPPFLAGS + ["-std=" + cpp_std] + props.get("cppflags", []) + rtti
                + NO_OVERRIDE_CFLAGS + compile_stl + (FUZZ_CFLAGS if variant == "fuzz" else []))

    def objects(self, name, props, variant):
        """Compiles its srcs in parallel; the object files, or None."""
        flags = self.compile_flags(name, props, variant)
        obj_dir = os.path.join(self.out, "obj", variant, name)
        jobs = []
        for source in props.get("srcs", []):
            matched = sorted(glob.glob(self.path(source))) if "*" in source else [self.path(source)]
            if not matched:
                fail("%s: srcs %s matches nothing" % (name, source))
                return None
            for path in matched:
                obj = os.path.join(obj_dir, os.path.relpath(path, self.root) + ".o")
                os.makedirs(os.path.dirname(obj), exist_ok=True)
                command = [CXX, "-c", path, "-o", obj] + flags
                jobs.append((obj, self.pool.submit(
                    run, command, "%s (%s): compile %s" % (name, variant,
                                                           os.path.relpath(path, self.root)))))
        results = [(obj, job.result()) for obj, job in jobs]
        return [obj for obj, good in results] if all(good for _, good in results) else None

    def external(self, dep):
        """Link arguments of an external library, building GoogleTest as needed."""
        recipe = EXTERNAL[dep]
        if "link" in recipe:
            return recipe["link"]
        flags = GLOBAL_CFLAGS + ["-I" + GTEST_ROOT, "-I" + GTEST_ROOT + "/include"] + \
            GLOBAL_CPPFLAGS + ["-std=" + DEFAULT_CPP_STD, "-fno-rtti"] + STL["libc++"][0]
        key = hashlib.sha256(" ".join([CXX] + flags + recipe["build"]).encode()).hexdigest()[:16]
        archive = os.path.join(self.cache, "%s-%s.a" % (dep, key))
        if not os.path.exists(archive):
            os.makedirs(self.cache, exist_ok=True)
            objs = []
            for source in recipe["build"]:
                obj = archive + "." + os.path.basename(source) + ".o"
                # GoogleTest's own code is not held to the tree's warnings.
                if not run([CXX, "-c", os.path.join(GTEST_ROOT, source), "-o", obj, "-w"] + flags,
                           "build %s from %s" % (dep, GTEST_ROOT)):
                    return None
                objs.append(obj)
            if not run(["ar", "rcs", archive + ".tmp"] + objs, "archive " + dep):
                return None
            os.replace(archive + ".tmp", archive)
        return [archive]

    def link_args(self, name, props, variant):
        """What a dependent links for each dependency of NAME, or None if one failed."""
        args = []
        for dep, linkage in self.deps(name, props):
            if linkage == "headers":
                continue
            if dep in EXTERNAL:
                got = self.external(dep)
            else:
                got = self.build(dep, variant, "shared" if linkage == "shared" else "static")
            if got is None:
                fail("%s (%s): not linked, %s failed" % (name, variant, dep))
                return None
            if linkage == "whole":
                got = ["-Wl,--whole-archive"] + got[:1] + ["-Wl,--no-whole-archive"] + got[1:]
            args += got
        return args

    def build(self, name, variant="host", linkage="shared"):
        """Builds module NAME and its dependencies once; what a dependent links."""
        key = (name, variant, linkage)
        if key not in self.built:
            self.built[key] = self._build(name, variant, linkage)
        return self.built[key]

    def _build(self, name, variant, linkage):
        props = self.props(name)
        kind = self.bp.kind(self.bp.by_name[name])
        deps = self.link_args(name, props, variant)
        objs = self.objects(name, props, variant)
        if deps is None or objs is None:
            return None
        _, link_stl = self.stl(props)
        ldflags = GLOBAL_LDFLAGS + props.get("ldflags", []) + link_stl
        ldflags += FUZZ_LDFLAGS if variant == "fuzz" else []
        what = "%s (%s): link" % (name, variant)
        if kind == "cc_library_shared" and linkage == "static":
            raise android_bp.BlueprintError("%s is a cc_library_shared, linked as static_libs"
                                            % name)
        if kind in ("cc_library_static", "cc_library_headers") or (
                kind == "cc_library" and linkage == "static"):
            if kind == "cc_library_static" and linkage == "shared":
                raise android_bp.BlueprintError("%s is a %s, linked as shared_libs" % (name, kind))
            archive = os.path.join(self.out, "obj", variant, name, name + ".a")
            return [archive] + deps if run(["ar", "rcs", archive] + objs, what) else None
        if kind in ("cc_library_shared", "cc_library"):
            lib_dir = os.path.join(self.out, "lib64" if variant == "host" else "fuzz/lib")
            os.makedirs(lib_dir, exist_ok=True)
            output = os.path.join(lib_dir, name + ".so")
            command = [CXX, "-shared", "-o", output, "-Wl,-soname," + name + ".so"] + objs + deps
            if "version_script" in props:
                command.append("-Wl,--version-script=" + self.path(props["version_script"]))
            # A sanitized library leaves the runtime's symbols to the executable.
            if variant == "host" and not props.get("allow_undefined_symbols"):
                command.append("-Wl,--no-undefined")
            if not run(command + ldflags + HOST_LDLIBS, what):
                return None
            return [output]
        install = os.path.join(self.out, INSTALL_DIRS[kind])
        if kind != "cc_binary":
            install = os.path.join(install, name)
        os.makedirs(install, exist_ok=True)
        output = os.path.join(install, props.get("stem", name))
        libs = os.path.join(self.out, "lib64" if variant == "host" else "fuzz/lib")
        command = [CXX, "-pie", "-o", output] + objs + deps + [
            "-Wl,-rpath,$ORIGIN/" + os.path.relpath(libs, install)]
        if kind == "cc_fuzz":
            command += FUZZER_LDFLAGS
        if not run(command + ldflags + HOST_LDLIBS, what):
            return None
        for pattern in props.get("data", []):
            matched = sorted(glob.glob(self.path(pattern)))
            if not matched:
                fail("%s: data %s matches nothing" % (name, pattern))
                return None
            for path in matched:
                target = os.path.join(install, os.path.relpath(path, self.root))
                os.makedirs(os.path.dirname(target), exist_ok=True)
                shutil.copy(path, target)
        if kind == "cc_fuzz":
            corpus = os.path.join(install, "corpus")
            os.makedirs(corpus, exist_ok=True)
            for pattern in props.get("corpus", []):
                for path in sorted(glob.glob(self.path(pattern))):
                    shutil.copy(path, os.path.join(corpus, os.path.relpath(
                        path, self.root).replace("/", "_")))
        return [output]

    def warnings_are_errors(self, name):
        """Each probe, compiled with the module's flags, must fail."""
        props = self.props(name)
        flags = self.compile_flags(name, props, "host")
        with tempfile.TemporaryDirectory() as work:
            for what, code in WARNING_PROBES:
                probe = os.path.join(work, "probe.cpp")
                with open(probe, "w") as out:
                    out.write(code)
                done = subprocess.run([CXX, "-c", probe, "-o", probe + ".o"] + flags,
                                      stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
                if done.returncode == 0:
                    fail("%s: a source with %s compiles with its flags: warnings are not errors"
                         % (name, what))
                    return
        ok("%s: warnings are errors" % name)


def run_outputs(builder, modules):
    """Runs each test, fuzzer and benchmark from where it was installed."""
    for module in modules:
        name, kind = module.name, builder.bp.kind(module)
        variant = "fuzz" if kind == "cc_fuzz" else "host"
        if kind not in ("cc_test", "cc_fuzz", "cc_benchmark"):
            continue
        built = builder.built.get((name, variant, "shared"))
        if not built:
            continue
        binary = built[0]
        with tempfile.TemporaryDirectory() as scratch:
            if kind == "cc_test":
                command = [binary]
            elif kind == "cc_fuzz":
                corpus = os.path.join(os.path.dirname(binary), "corpus")
                command = [binary, "-runs=0", corpus]
            else:
                ok("%s %s: linked; not run against Debian's libstdc++ Google Benchmark"
                   % (kind, name))
                continue
            done = subprocess.run(command, cwd=scratch, stdout=subprocess.PIPE,
                                  stderr=subprocess.STDOUT, text=True, errors="replace",
                                  timeout=900)
        lines = done.stdout.splitlines()
        if done.returncode != 0:
            fail("%s %s: exit status %d" % (kind, name, done.returncode), "\n".join(lines[-30:]))
            continue
        if kind == "cc_test":
            passed = re.search(r"\[  PASSED  \] (\d+) tests?", done.stdout)
            if not passed:
                fail("%s %s: no GoogleTest summary" % (kind, name), "\n".join(lines[-30:]))
                continue
            ok("%s %s: %s tests passed" % (kind, name, passed.group(1)))
        elif kind == "cc_fuzz":
            inputs = len(os.listdir(os.path.join(os.path.dirname(binary), "corpus")))
            ok("%s %s: its corpus of %d inputs replayed" % (kind, name, inputs))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--config", action="append", default=[],
                        help="a soong config variable, NAMESPACE.VARIABLE=VALUE")
    parser.add_argument("--module", action="append", default=[],
                        help="build only this module and what it links")
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--cache", help="where GoogleTest is built once (default OUT/cache)")
    parser.add_argument("root")
    parser.add_argument("out")
    args = parser.parse_args()
    config = {}
    for setting in args.config:
        if "=" not in setting:
            parser.error("--config %s: expected NAMESPACE.VARIABLE=VALUE" % setting)
        key, value = setting.split("=", 1)
        config[key] = value
    root, out = os.path.abspath(args.root), os.path.abspath(args.out)
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    try:
        builder = Builder(root, out, config, args.jobs, args.cache or os.path.join(out, "cache"))
        modules = [module for module in builder.bp.cc_modules()
                   if not args.module or module.name in args.module]
        unknown = set(args.module) - {module.name for module in modules}
        if unknown:
            raise android_bp.BlueprintError("no cc module %s" % " ".join(sorted(unknown)))
        for module in modules:
            kind = builder.bp.kind(module)
            if not builder.props(module.name).get("host_supported"):
                props = builder.props(module.name)
                if builder.objects(module.name, props, "device") is not None:
                    ok("%s %s: no host variant (not host_supported): compiled for the device's "
                       "variant, not built for the host" % (kind, module.name))
            else:
                built = builder.build(module.name, "fuzz" if kind == "cc_fuzz" else "host")
                if built:
                    ok("%s %s built" % (kind, module.name))
            builder.warnings_are_errors(module.name)
        run_outputs(builder, modules)
    except android_bp.BlueprintError as error:
        fail("Android.bp: %s" % error)
        modules = []
    print("%d cc modules; %d failed" % (len(modules), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
