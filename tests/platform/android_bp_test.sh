#!/usr/bin/env bash
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# Android.bp: bpfmt's canonical formatting; what only the platform uses
# (android_bp_check.py) against the tree; every cc module built, installed and
# run as Soong's host variant by the host clang (android_bp_build.py), the
# library also for each log_sink value; and the library built from it by
# Debian's mini-soong, which ignores the version script, so its exports show
# the visibility flags. Each checker first refuses a known-bad input of each
# kind and accepts the good one.
# Usage: tests/platform/android_bp_test.sh [WORK_DIR]   (as tests/run_all.sh android-bp runs it)
# Needs: bpfmt mini-soong make dpkg-architecture python3 clang++ ld.lld
# Needs: /usr/lib/llvm-14/lib/libc++.so /usr/lib/llvm-14/lib/libc++abi.so /usr/src/googletest
# Needs: /usr/include/android/log/log.h /usr/lib/x86_64-linux-gnu/libbenchmark.so
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
work=${1:-$root/build/android-bp}
# shellcheck source=tests/lib.sh
. tests/lib.sh
rm -rf "$work"
mkdir -p "$work"
version=$(grep -Eo 'project\(ZelUtils VERSION [0-9.]+' CMakeLists.txt | grep -Eo '[0-9.]+$')
# GoogleTest, built once with libc++ for every build below.
cache=$work/cache

# mutate FILE OLD NEW [OLD NEW]...: each OLD, which must be in FILE, replaced
# once by its NEW (so a case whose text has gone fails instead of testing the
# unchanged file).
mutate() {
  python3 -c '
import sys
path, pairs = sys.argv[1], sys.argv[2:]
text = open(path).read()
for old, new in zip(pairs[::2], pairs[1::2]):
    if old not in text:
        sys.exit("%s: no %r to replace" % (path, old))
    text = text.replace(old, new, 1)
open(path, "w").write(text)' "$@"
}

# expect WANT WHAT COMMAND...: COMMAND must exit 0 if WANT is "accept", else
# non-zero with a line matching WANT.
expect() {
  local want=$1 what=$2 out status
  shift 2
  out=$("$@" 2>&1) && status=0 || status=$?
  if [[ $want == accept ]]; then
    [[ $status == 0 ]] || grep -E '^FAIL' <<<"$out" | head -n 5
    run_check "$what: accepted" test "$status" = 0
  elif [[ $status != 0 ]] && grep -Eq -- "$want" <<<"$out"; then
    ok "$what: refused ($want)"
  else
    fail "$what: not refused with $want (status $status)"
    tail -n 5 <<<"$out"
  fi
}

# A copy of the tree without its build outputs, for the checker's cases.
tree_copy() {
  rm -rf "$1"
  mkdir -p "$1"
  tar -C "$root" --exclude=./build --exclude=./.git -cf - . | tar -C "$1" -xf -
}

# check_case WANT WHAT FILE OLD NEW [OLD NEW]...: the checker on a copy of the
# tree with FILE's OLDs replaced by their NEWs.
check_case() {
  local tree=$work/check-case
  tree_copy "$tree"
  if mutate "$tree/$3" "${@:4}"; then
    expect "$1" "$2" python3 tests/platform/android_bp_check.py "$tree"
  else
    fail "$2: the case does not apply to this tree"
  fi
}

# build_case WANT WHAT FILE OLD NEW: the builder on a copy of the fixture.
build_case() {
  local tree=$work/build-case
  rm -rf "$tree"
  cp -r tests/platform/android_bp_fixture "$tree"
  if [[ -z $3 ]] || mutate "$tree/$3" "$4" "$5"; then
    expect "$1" "$2" python3 tests/platform/android_bp_build.py --cache "$cache" "$tree" "$work/build-case-out"
  else
    fail "$2: the case does not apply to the fixture"
  fi
}

echo "-- bpfmt -d Android.bp"
diff=$(bpfmt -d Android.bp)
[[ -z $diff ]] || { echo "$diff"; die "Android.bp is not in bpfmt's format"; }

echo "-- android_bp_check.py on known-bad copies of the tree, then on the tree"
check_case accept "a visibility rule with // in its string and a /* */ comment" Android.bp \
  '    vendor_available: true,' $'    /* anyone */ visibility: ["//visibility:public"],\n    vendor_available: true,'
check_case accept "srcs from a variable, extended with += and joined with +" Android.bp \
  $'\npackage {' $'\nzelname_srcs = []\nzelname_srcs += ["tools/zelname/zelname.cpp"]\n\npackage {' \
  '    srcs: ["tools/zelname/zelname.cpp"],' '    srcs: zelname_srcs + [],'
check_case 'Android.bp:[0-9]+:11: variable zelname_srcs is not set' "a variable used before it is set" \
  Android.bp '    srcs: ["tools/zelname/zelname.cpp"],' '    srcs: zelname_srcs,'
check_case 'srcs is a string, not a list of strings' "a string where a list belongs" Android.bp \
  '    srcs: ["tools/zelname/zelname.cpp"],' '    srcs: "tools/zelname/zelname.cpp",'
check_case 'unrecognized module type cc_tset' "a misspelt module type" Android.bp 'cc_test {' 'cc_tset {'
check_case 'module zelname defined twice' "a module name given twice" Android.bp \
  'name: "libzelutils_benchmark"' 'name: "zelname"'
check_case 'Android.bp:[0-9]+:[0-9]+: expected' "a module without its closing brace" Android.bp \
  $'    shared_libs: ["libzelutils"],\n}\n' $'    shared_libs: ["libzelutils"],\n'
check_case 'unrecognized property vendor_availible' "a misspelt property" Android.bp \
  'vendor_available: true' 'vendor_availible: true'
# What Blueprint itself refuses, the reader refuses, at the place.
check_case 'Android.bp:[0-9]+:5: property vendor_available given twice' "a module's property given twice" \
  Android.bp '    vendor_available: true,' $'    vendor_available: true,\n    vendor_available: false,'
check_case 'Android.bp:[0-9]+:13: property stderr given twice' "a map's key given twice" Android.bp \
  $'            stderr: {\n' $'            stderr: {},\n            stderr: {\n'
check_case 'Android.bp:[0-9]+:1: variable zelname_srcs is already set' "a variable set twice" Android.bp \
  $'\npackage {' $'\nzelname_srcs = []\nzelname_srcs = ["tools/zelname/zelname.cpp"]\n\npackage {'
check_case 'Android.bp:[0-9]+:1: \+= to variable zelname_srcs, which is not set' "+= to a variable never set" \
  Android.bp $'\npackage {' $'\nzelname_srcs += ["tools/zelname/zelname.cpp"]\n\npackage {'
check_case 'lack general-tests' "test_suites dropped" Android.bp '    test_suites: ["general-tests"],' ''
check_case 'corpus lacks fuzz/regressions/readers/\*' "a fuzzer's regression corpus dropped" Android.bp \
  '        "fuzz/regressions/readers/*",' ''
check_case 'corpus fuzz/corpus/lookups/\*: no such directory' "a seed corpus glob of no directory" \
  Android.bp 'fuzz/corpus/lookup/*' 'fuzz/corpus/lookups/*'
check_case 'TEST_MAPPING presubmit \(host\) runs' "a cc_test's host entry dropped from TEST_MAPPING" \
  TEST_MAPPING $',\n    { "name": "libzelutils_allocation_test", "host": true }' ''
check_case 'TEST_MAPPING presubmit \(device\) runs' "a cc_test's device entry dropped from TEST_MAPPING" \
  TEST_MAPPING $'    { "name": "libzelutils_diagnostics_test" },\n' ''
check_case 'not host_supported' "the tests' host_supported dropped" Android.bp \
  $'    defaults: ["libzelutils_defaults"],\n    host_supported: true,\n    local_include_dirs: [\n        "src",\n        "tests/support",' \
  $'    defaults: ["libzelutils_defaults"],\n    local_include_dirs: [\n        "src",\n        "tests/support",'
check_case 'vendor_available is None' "vendor_available dropped" Android.bp '    vendor_available: true,' ''
# The platform builds no host variant of a module without host_supported,
# however well the builder here would build one.
check_case 'cc_benchmark libzelutils_benchmark is not host_supported' "the benchmark's host_supported dropped" \
  Android.bp $'    name: "libzelutils_benchmark",\n    defaults: ["libzelutils_defaults"],\n    host_supported: true,' \
  $'    name: "libzelutils_benchmark",\n    defaults: ["libzelutils_defaults"],'
check_case 'cc_binary zelname is not host_supported' "zelname's host_supported dropped" Android.bp \
  $'    host_supported: true,\n    srcs: ["tools/zelname/zelname.cpp"],' '    srcs: ["tools/zelname/zelname.cpp"],'
check_case 'license_kinds' "the licence kind changed" Android.bp \
  '"SPDX-license-identifier-Apache-2.0"' '"SPDX-license-identifier-MIT"'
check_case 'but CMake builds' "a cc_test's source dropped" Android.bp '        "tests/support/diagnostic_capture.cpp",' ''
check_case 'zelname turns exceptions on' "exceptions turned on where nothing throws" Android.bp \
  '    srcs: ["tools/zelname/zelname.cpp"],' $'    srcs: ["tools/zelname/zelname.cpp"],\n    cppflags: ["-fexceptions"],'
check_case 'log_sink values' "a log_sink value CMake does not have" Android.bp \
  '        "stderr",' $'        "stderr",\n        "syslog",'
run_check "android_bp_check.py: Android.bp and TEST_MAPPING against the tree" python3 tests/platform/android_bp_check.py "$root"

echo "-- android_bp_build.py on the fixture and on known-bad copies of it"
build_case accept "the fixture" "" "" ""
build_case 'libfix \(host\): (compile|link)' 'stl: "none"' Android.bp \
  '    cpp_std: "c++17",' $'    cpp_std: "c++17",\n    stl: "none",'
build_case 'fix_tool: a source with an unused variable .* warnings are not errors' "-Werror dropped" \
  Android.bp '        "-Werror",' ''
build_case 'fix_test: exit status' "the test's data dropped" Android.bp '    data: ["data/rows.txt"],' ''
build_case 'fix_test: exit status' "a wrong row in the test's data" data/rows.txt '7 seven' '7 sept'
build_case 'cc_fuzz fix_fuzz: exit status' "a fuzzer's corpus holding an input that crashes it" \
  fuzz/corpus/seed fine crash
build_case 'fix_tool \(host\): compile tool/fix_tool.cpp' "the tool's local_include_dirs dropped" \
  Android.bp '    local_include_dirs: ["tool/inc"],' ''
build_case 'fix_tool \(host\): compile tool/fix_tool.cpp' 'cppflags: ["-std=c++14"] on C++17 code' \
  Android.bp '    cpp_std: "c++17",' $'    cpp_std: "c++17",\n    cppflags: ["-std=c++14"],'
build_case 'fix_tool \(host\): compile' "the library's export_include_dirs dropped" Android.bp \
  '    export_include_dirs: ["include"],' ''
build_case 'fix_test \(host\): (compile|link)' "the test's shared_libs dropped" Android.bp \
  $'    srcs: ["test/fix_test.cpp"],\n    shared_libs: ["libfix"],' '    srcs: ["test/fix_test.cpp"],'
build_case 'libfix \(host\): link' "a version script naming a symbol the library lacks" lib/fix.map \
  '    fix_name;' $'    fix_name;\n    fix_gone;'
build_case 'has no host variant' "a host test linking a library without a host variant" Android.bp \
  '    srcs: ["lib/fix.cpp"],' $'    srcs: ["lib/fix.cpp"],\n    host_supported: false,'
build_case 'unrecognized property shared_lib\b' "a misspelt property" Android.bp \
  '    shared_libs: ["libfix"],' '    shared_lib: ["libfix"],'
build_case 'depends on undefined module libfixx' "a dependency on no module" Android.bp \
  '    shared_libs: ["libfix"],' '    shared_libs: ["libfixx"],'

# A module without a host variant is not built for the host: the fixture's
# tool made device-only must be compiled, and neither installed nor run.
tree=$work/build-case
rm -rf "$tree"
cp -r tests/platform/android_bp_fixture "$tree"
mutate "$tree/Android.bp" '    srcs: ["tool/fix_tool.cpp"],' $'    srcs: ["tool/fix_tool.cpp"],\n    host_supported: false,'
device_only() {
  grep -q 'cc_binary fix_tool: no host variant' "$work/build-case-out.log" &&
    [[ ! -e $work/build-case-out/bin/fix_tool && -x $work/build-case-out/nativetest64/fix_test/fix_test ]]
}
status=0
python3 tests/platform/android_bp_build.py --cache "$cache" "$tree" "$work/build-case-out" >"$work/build-case-out.log" 2>&1 ||
  status=$?
run_check "the fixture with a device-only tool builds" test "$status" = 0
run_check "its device-only tool is compiled and not built for the host; its host test is" device_only

# Soong's global flags that decide whether code builds: each must be among
# the builder's, shown by code that only that flag refuses. The fixture's
# library gets the code, and its -Werror is dropped, so that only the
# platform's own -Werror=... can make a warning an error.
echo "-- the platform's flags: code each one alone refuses"
while IFS='|' read -r flag said code; do
  tree=$work/flag-case
  rm -rf "$tree"
  cp -r tests/platform/android_bp_fixture "$tree"
  mutate "$tree/Android.bp" $'        "-Werror",\n' ''
  printf '%b' "$code" >>"$tree/lib/fix.cpp"
  expect "$said" "$flag among the builder's flags" \
    python3 tests/platform/android_bp_build.py --cache "$cache" --module libfix "$tree" "$work/flag-case-out"
done <<'FLAGS'
-Werror=non-virtual-dtor|\[-Werror,-Wnon-virtual-dtor\]|struct ZelBase {\n  virtual void zel_f() {}\n};\n
-Werror=return-type|\[-Werror,-Wreturn-type\]|int zel_probe(int x) {\n  if (x) return 1;\n}\n
-Werror=format-security|\[-Werror,-Wformat-security\]|#include <stdio.h>\nvoid zel_probe(const char* s) { printf(s); }\n
-Werror=string-plus-int|\[-Werror,-Wstring-plus-int\]|const char* zel_probe(int n) { return "abc" + n; }\n
-Werror=address|\[-Werror,-Wpointer-bool-conversion\]|void zel_f();\nbool zel_probe() { return zel_f; }\n
-Werror=sequence-point|\[-Werror,-Wunsequenced\]|int zel_probe(int i) { return i++ + i++; }\n
-Werror=date-time|\[-Werror,-Wdate-time\]|const char* zel_probe() { return __DATE__; }\n
-Werror=int-to-pointer-cast|\[-Werror,-Wint-to-void-pointer-cast\]|void* zel_probe(int i) { return (void*)i; }\n
-Werror=bool-operation|\[-Werror,-Wbool-operation\]|bool zel_probe(bool b) { return ~b; }\n
-Werror=int-in-bool-context|\[-Werror,-Wint-in-bool-context\]|bool zel_probe(int a) { return a << 1; }\n
-Werror=fortify-source|\[-Werror,-Wfortify-source\]|#include <string.h>\nvoid zel_probe(char* out) {\n  char b[4];\n  memcpy(b, "123456789", 9);\n  out[0] = b[0];\n}\n
-Werror=pragma-pack|\[-Werror,-Wpragma-pack\]|#pragma pack(push, 1)\n
-Werror=unreachable-code-loop-increment|\[-Werror,-Wunreachable-code-loop-increment\]|void zel_probe() {\n  for (int i = 0; i < 2; i++) {\n    return;\n  }\n}\n
-fno-exceptions|exceptions disabled|void zel_probe() { throw 1; }\n
-fno-rtti|use of typeid requires -frtti|#include <typeinfo>\nconst char* zel_probe(int i) { return typeid(i).name(); }\n
FLAGS

echo "-- android_bp_build.py: every cc module of Android.bp"
out=$work/soong
python3 tests/platform/android_bp_build.py --cache "$cache" "$root" "$out" || fail "a module of Android.bp did not build or pass"

echo "-- what the built files show"
# links_libcxx ELF: the platform's stl is libc++, so every library and
# executable built needs it, and never libstdc++ (the fuzzers are left out:
# they link Debian's libFuzzer, which is built with libstdc++).
links_libcxx() {
  local needed
  needed=$(readelf -dW "$1" | grep NEEDED) || true
  [[ $needed == *'[libc++.so.1]'* && $needed != *libstdc++* ]] || { echo "$needed"; return 1; }
}
for elf in "$out"/lib64/*.so "$out"/bin/* "$out"/nativetest64/*/* "$out"/benchmarktest64/*/*; do
  [[ ! -f $elf ]] || run_check "${elf#"$out"/} links libc++.so.1 and not libstdc++" links_libcxx "$elf"
done
# gives WANT COMMAND...: COMMAND prints exactly WANT.
gives() {
  local got
  got=$("${@:2}") || true
  [[ $got == "$1" ]] || { echo "got: $got"; return 1; }
}
# quiet COMMAND...: its output only when it fails.
quiet() {
  local log
  log=$("$@" 2>&1) || { echo "$log"; return 1; }
}
shown_version() { "$1" --version | head -n 1 | grep -Eo '[0-9.]+$'; }
listed_rows() { "$1" --list | wc -l; }
# LIBRARY NODES: the exports bound to none of NODES (a|b, dots escaped).
unversioned_exports() { nm -D --defined-only "$1" | awk '$2 != "A"' | grep -vcE "@@($2)\$"; }
soname() { readelf -dW "$1" | sed -En 's/.*\(SONAME\).*\[(.*)\]/\1/p'; }
zelname=$out/bin/zelname
run_check "zelname --version gives project(VERSION) $version" gives "$version" shown_version "$zelname"
rows=$(grep -c . tests/data/display_texts.tsv)
run_check "zelname --list prints the $rows rows of the transcription" gives "$rows" listed_rows "$zelname"
library=$out/lib64/libzelutils.so
# As symbols_test.sh checks the CMake library, each export in its node of
# the map (tzel_vformat_log_msg in ZELUTILS_1.2, built into the module from
# src/diagnostics.cpp), with Soong's SONAME: the file's name.
run_check "the library exports the symbols of cmake/zelutils.map, each in its node" \
  quiet env SONAME=libzelutils.so bash tests/platform/symbols_test.sh nm readelf cmake/zelutils.map "$library"
# Every version node of the map: a minor version's additions come in a node
# of their own (ZELUTILS_1.N), and each export must be bound to one of them.
map_versions=$(grep -Eo '^[A-Z0-9_.]+ *\{' cmake/zelutils.map | tr -d ' {' | paste -sd '|')
run_check "each export bound to ${map_versions//|/ or }: the version_script was applied" \
  gives 0 unversioned_exports "$library" "${map_versions//./\\.}"
run_check "SONAME libzelutils.so" gives libzelutils.so soname "$library"

echo "-- the library for each log_sink value, and what sink_probe sees of it"
sinks=$(python3 -c '
import sys; sys.dont_write_bytecode = True; sys.path.insert(0, "tests/platform"); import android_bp
print(" ".join(android_bp.Blueprint("Android.bp").by_name["log_sink"].props["values"]))')
# sink_case SINK: the library built with log_sink=SINK, sink_probe linked
# against it, and sink_test.cmake on what the probe writes.
sink_case() {
  local sink_out=$work/sink-$1 defines=()
  [[ $1 != android ]] || defines=(-DSINK_PROBE_LIBLOG)
  python3 tests/platform/android_bp_build.py --cache "$cache" --config "zelutils.log_sink=$1" \
    --module libzelutils "$root" "$sink_out" >"$sink_out.log" 2>&1 || { cat "$sink_out.log"; return 1; }
  clang++ -stdlib=libc++ -std=c++17 -Wall -Wextra -Werror -pthread "${defines[@]}" -Iinclude \
    tests/library/sink_probe.cpp "$sink_out/lib64/libzelutils.so" -Wl,-rpath,"$sink_out/lib64" \
    -o "$sink_out.probe" || return 1
  cmake -DSINK="$1" -DPROBE="$sink_out.probe" -P tests/library/sink_test.cmake
}
for sink in $sinks; do
  run_check "log_sink=$sink: the library built with it sends sink_probe's diagnostics there" sink_case "$sink"
done

# mini-soong reads the recipe in the current directory and builds there, so it
# gets a copy of what the library module uses.
echo "-- mini-soong Android.bp Makefile && make libzelutils.so"
mkdir -p "$work/mini-soong"
cp -r Android.bp include src cmake "$work/mini-soong/"
cd "$work/mini-soong"
mini-soong Android.bp Makefile 2>mini-soong.log || { cat mini-soong.log; die "mini-soong"; }
make libzelutils.so "libzelutils_soversion=$version" >make.log 2>&1 || { cat make.log; die "make"; }
cat make.log
# The generated makefile drops -Werror, so warnings are caught here.
if grep -q 'warning:' make.log; then die "the build warned"; fi
objdump -p "libzelutils.so.$version" | grep -E "SONAME +libzelutils\.so\.${version%%.*}\$" >/dev/null || die "SONAME"

echo "-- exported symbols are the API of cmake/zelutils.map"
# mini-soong ignores version_script, so visibility alone has to hold the line.
bash "$root/tests/platform/symbols_test.sh" nm readelf cmake/zelutils.map --visibility-only "libzelutils.so.$version" ||
  die "exported symbols"

echo "-- consumer linked against the mini-soong library"
c++ -std=c++11 -Wall -Wextra -Werror -Iinclude "$root/tests/package/consumer/consumer.cpp" -L. -lzelutils -o consumer
LD_LIBRARY_PATH=$PWD ./consumer || die "the consumer"
ok "Android.bp"
finish
