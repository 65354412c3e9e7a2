#!/usr/bin/env bash
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# tests/platform/elf_test.sh on a small library and program built here, hardened as
# the project builds them, then each with one property dropped: lazy binding,
# no RELRO, an executable stack, no or a weaker stack protector, no FORTIFY,
# no PIE; each on the library alone and on the program alone, so a check that
# reads one file twice fails here. Then the target checks (libc++ against a
# stand-in libc++.so.1, RTTI, x86 code refused as Thumb-2) and the
# instrumentation checks on objects built with each sanitizer; with --thumb2,
# only ARM and Thumb code built by the ARM cross compiler.
# Usage: elf_selftest.sh CXX | elf_selftest.sh --thumb2 ARM_CXX   (needs readelf)
# Needs: readelf
set -u
# shellcheck source=tests/machinery/common.sh
. "$(dirname "$0")/common.sh"
cxx=$1 arm_cxx=${2:-}
elf() { bash "$tests_dir/platform/elf_test.sh" "$@"; }

# vsnprintf into a local array: FORTIFY's checked call with g++ and clang++.
cat >"$work/library.cpp" <<'CPP'
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
__attribute__((visibility("default"))) int fixture_format(char* out, size_t size, const char* format, ...) {
  char line[64];
  va_list args;
  va_start(args, format);
  vsnprintf(line, sizeof line, format, args);
  va_end(args);
  strncpy(out, line, size);
  return static_cast<int>(strlen(line));
}
CPP

# Thumb-2: both instruction sets of ARMv7 carry the Thumb-2 tag; only the
# exported functions' addresses tell ARM code from Thumb. Its own test, as it
# needs the ARM cross compiler: without one it skips.
if [[ $cxx == --thumb2 ]]; then
  command -v "$arm_cxx" >/dev/null || skip g++-arm-linux-gnueabihf "the Thumb-2 check's accepted case"
  "$arm_cxx" -O2 -shared -fPIC -march=armv7-a+fp -mthumb -o "$work/lib-thumb.so" "$work/library.cpp" &&
    "$arm_cxx" -O2 -shared -fPIC -march=armv7-a+fp -marm -o "$work/lib-arm.so" "$work/library.cpp" ||
    die "could not build the ARM fixtures"
  verdict accept "ARMv7 Thumb code" '^0 failed$' elf target "$work/lib-thumb.so" 0 1
  verdict reject "ARMv7 ARM-mode code" '^FAIL lib-arm.so: 0 Thumb and 1 ARM-mode exported functions' \
    elf target "$work/lib-arm.so" 0 1
  finish
fi
cat >"$work/program.cpp" <<'CPP'
#include <stdarg.h>
#include <stdio.h>
int fixture_format(char* out, size_t size, const char* format, ...);
static void local(const char* format, ...) {
  char line[32];
  va_list args;
  va_start(args, format);
  vsnprintf(line, sizeof line, format, args);
  va_end(args);
  puts(line);
}
int main(int argc, char** argv) {
  char out[32];
  local(argc > 2 ? argv[2] : "%d", argc);
  return fixture_format(out, sizeof out, argc > 1 ? argv[1] : "%d", argc) > 100;
}
CPP
compile="-O2 -g -fstack-protector-strong -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2 -Wno-format-security"
# clang records its flags only when asked, as the build asks it.
recorded=
"$cxx" --version | grep -q clang && recorded=-grecord-command-line
compile+=" $recorded"
link="-Wl,-z,relro,-z,now,-z,noexecstack"
# build NAME EXTRA_FLAGS...: lib-NAME.so and zelname-NAME, hardened, the
# extra flags given to both; lib-NAME.so alone, or zelname-NAME alone, when
# NAME begins with lib- or zelname-.
build() {
  local name=$1
  shift
  # shellcheck disable=SC2086  # the flags are words
  if [[ $name != zelname-* ]]; then
    "$cxx" $compile -fPIC -shared $link "$@" -o "$work/lib-${name#lib-}.so" "$work/library.cpp" ||
      die "could not build lib-${name#lib-}.so"
  fi
  # shellcheck disable=SC2086
  if [[ $name != lib-* ]]; then
    "$cxx" $compile -fPIE -pie $link "$@" -o "$work/zelname-${name#zelname-}" "$work/program.cpp" "$work/lib-good.so" ||
      die "could not build zelname-${name#zelname-}"
  fi
}
build good
hardening() { elf hardening "$work/lib-$1.so" "$work/zelname-$2" "${3:-1}" "${4:-1}"; }
verdict accept "a library and program hardened as the build hardens them" '^0 failed$' hardening good good

# fault: flags, and the check's FAIL line. Each on the library, then the program.
while IFS=: read -r fault flags line; do
  # shellcheck disable=SC2086  # the flags are words
  build "lib-$fault" $flags
  # shellcheck disable=SC2086
  build "zelname-$fault" $flags
  verdict reject "library with $fault" "^FAIL lib-$fault.so: $line" hardening "$fault" good
  verdict reject "program with $fault" "^FAIL zelname-$fault: $line" hardening good "$fault"
done <<'FAULTS'
lazy-binding:-Wl,-z,lazy:BIND_NOW
no-relro:-Wl,-z,norelro:RELRO
exec-stack:-Wl,-z,execstack:non-executable stack
no-stack-protector:-fno-stack-protector:stack protector
no-fortify:-U_FORTIFY_SOURCE:(.* )?FORTIFY
FAULTS
build lib-weak-protector -fstack-protector
verdict reject "library with -fstack-protector, not -strong" \
  '^FAIL lib-weak-protector.so: 1 of 1 units not compiled with -fstack-protector-strong' hardening weak-protector good
verdict accept "the same without debug information to read it from" '^0 failed$' hardening weak-protector good 1 0
verdict accept "no FORTIFY where the build does not optimise" '^0 failed$' hardening no-fortify no-fortify 0
# Without a checked call only the recorded flags show FORTIFY (clang records
# them, as "-D _FORTIFY_SOURCE=2", in two words).
if [[ -n $recorded ]]; then
  printf 'int main(int argc, char**) { volatile char line[16] = {0}; return line[argc & 15]; }\n' >"$work/quiet.cpp"
  for fault in "" -U_FORTIFY_SOURCE; do
    # shellcheck disable=SC2086
    "$cxx" $compile $fault -fPIE -pie $link -o "$work/zelname-quiet$fault" "$work/quiet.cpp" || die "zelname-quiet$fault"
  done
  verdict accept "program without a checked call, FORTIFY in its recorded flags" '^0 failed$' hardening good quiet
  verdict reject "program without a checked call, FORTIFY undone by a later -U" \
    '^FAIL zelname-quiet-U_FORTIFY_SOURCE: 1 of 1 units not compiled with FORTIFY' hardening good quiet-U_FORTIFY_SOURCE
fi
build zelname-no-pie -fno-PIE -no-pie
verdict reject "program not PIE" '^FAIL zelname-no-pie: PIE' hardening good no-pie

# libc++: a stand-in libc++.so.1 (only its SONAME counts), linked without libstdc++.
"$cxx" -shared -fPIC -nostdlib -Wl,-soname,libc++.so.1 -o "$work/libc++.so.1" -x c /dev/null || die "stand-in libc++"
plain="-shared -fPIC -nodefaultlibs -Wl,--no-as-needed"
# shellcheck disable=SC2086
"$cxx" $plain -o "$work/lib-libcxx.so" "$work/library.cpp" "$work/libc++.so.1" -lc &&
  "$cxx" $plain -o "$work/lib-both.so" "$work/library.cpp" "$work/libc++.so.1" -lstdc++ -lc ||
  die "could not build the libc++ fixtures"
verdict accept "a library that needs libc++.so.1 only" '^0 failed$' elf target "$work/lib-libcxx.so" 1 0
verdict reject "a library that needs libstdc++" '^FAIL lib-good.so: NEEDED libc\+\+.so.1' elf target "$work/lib-good.so" 1 0
verdict reject "a library that needs both" '^FAIL lib-both.so: no libstdc\+\+.so.6' elf target "$work/lib-both.so" 1 0

# RTTI: a polymorphic type has type_info unless -fno-rtti; the flag is read
# from the recorded flags too.
cat >"$work/rtti.cpp" <<'CPP'
struct __attribute__((visibility("default"))) Shape { virtual ~Shape(); virtual int sides() const { return 0; } };
Shape::~Shape() {}
CPP
"$cxx" -g $recorded -shared -fPIC -fno-rtti -o "$work/lib-no-rtti.so" "$work/rtti.cpp" &&
  "$cxx" -g $recorded -shared -fPIC -o "$work/lib-rtti.so" "$work/rtti.cpp" &&
  "$cxx" -shared -fPIC -fno-rtti -o "$work/lib-no-debug.so" "$work/rtti.cpp" || die "could not build the RTTI fixtures"
verdict accept "a polymorphic type built with -fno-rtti" '^0 failed$' elf target "$work/lib-no-rtti.so" 0 0 1
"$cxx" -g $recorded -shared -fPIC -fno-rtti -frtti -o "$work/lib-rtti-again.so" "$work/rtti.cpp" || die "-frtti after -fno-rtti"
verdict reject "-frtti after -fno-rtti" '^FAIL lib-rtti-again.so: 1 of 1 units not compiled with -fno-rtti' \
  elf target "$work/lib-rtti-again.so" 0 0 1
verdict reject "a polymorphic type with RTTI" "^FAIL lib-rtti.so: type_info of its own types: _ZTI5Shape _ZTS5Shape" \
  elf target "$work/lib-rtti.so" 0 0 1
verdict reject "a library without polymorphic types, without -fno-rtti" \
  '^FAIL lib-good.so: 1 of 1 units not compiled with -fno-rtti' elf target "$work/lib-good.so" 0 0 1
verdict reject "no recorded flags to show -fno-rtti" '^FAIL lib-no-debug.so: no unit recorded its compiler flags' \
  elf target "$work/lib-no-debug.so" 0 0 1

verdict reject "x86 code for Thumb-2" '^FAIL lib-good.so: Tag_THUMB_ISA_use: Thumb-2' elf target "$work/lib-good.so" 0 1

# Sanitizers: objects compiled with each, and without.
printf 'int load(int* p) { return *p; }\nint add(int a, int b) { return a + b; }\n' >"$work/sanitized.cpp"
for sanitizer in address undefined thread; do
  "$cxx" -O1 -c -fsanitize=$sanitizer -o "$work/$sanitizer.o" "$work/sanitized.cpp" || die "-fsanitize=$sanitizer"
done
"$cxx" -O1 -c -fsanitize=address,undefined -o "$work/asan-ubsan.o" "$work/sanitized.cpp" &&
  "$cxx" -O1 -c -fsanitize-coverage=trace-pc -o "$work/coverage.o" "$work/sanitized.cpp" &&
  "$cxx" -O1 -c -o "$work/plain.o" "$work/sanitized.cpp" || die "the sanitizer fixtures"
# Each case: accept or reject, the sanitizers, the file, the line wanted (~ for a space).
while read -r want sanitizers file line; do
  verdict "$want" "$sanitizers in $file" "${line//\~/ }" elf instrumented "$sanitizers" "$work/$file"
done <<'CASES'
accept address,undefined asan-ubsan.o ^0~failed$
accept thread thread.o ^0~failed$
accept fuzzer coverage.o ^0~failed$
reject address plain.o ^FAIL~plain.o:~AddressSanitizer
reject address,undefined address.o ^FAIL~address.o:~UndefinedBehaviorSanitizer
reject address,undefined undefined.o ^FAIL~undefined.o:~AddressSanitizer
reject thread address.o ^FAIL~address.o:~ThreadSanitizer
reject fuzzer plain.o ^FAIL~plain.o:~coverage
reject leak asan-ubsan.o unknown~sanitizer
CASES
verdict accept "several files, each carrying it" '^0 failed$' elf instrumented address "$work/address.o" "$work/asan-ubsan.o"
verdict reject "several files, one without it" '^FAIL plain.o: AddressSanitizer' \
  elf instrumented address "$work/address.o" "$work/plain.o"
verdict reject "no files" 'no files' elf instrumented address
finish
