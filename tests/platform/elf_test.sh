#!/usr/bin/env bash
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# Reads the built files with readelf, so a build that lost a flag fails here.
# Usage: elf_test.sh MODE ARGS..., by hand on a built tree's files (needs readelf):
#   elf_test.sh hardening LIBRARY ZELNAME FORTIFY(0|1) DEBUG(0|1)
#     stack protector (its strength from the debug information's recorded
#     flags, when there is debug information), FORTIFY (when optimising), full
#     RELRO, no executable stack; zelname also PIE
#   elf_test.sh target LIBRARY LIBCXX(0|1) THUMB2(0|1) [NO_RTTI(0|1)]
#     the C++ standard library the build claims (libc++, never libstdc++),
#     Thumb-2 code for 32-bit ARM, and no RTTI: no type_info of the library's
#     own types, -fno-rtti in every unit's recorded flags. A CMAKE_CXX_FLAGS
#     on the command line replaces a toolchain file's flags without a word;
#     this is what notices.
#   elf_test.sh instrumented SANITIZERS FILE...
#     each FILE carries each of the comma-separated SANITIZERS (address,
#     undefined, thread, fuzzer): its runtime's entry or the calls the
#     instrumentation makes, so a suite named for one cannot pass without it.
# Needs: readelf
set -u
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/../lib.sh"

# output_has|output_lacks FILE WHAT PATTERN COMMAND... : the command's output on
# FILE must (output_has) or must not (output_lacks) match the pattern.
output_has() { match 0 "$@"; }
output_lacks() { match 1 "$@"; }
match() {
  local inverted=$1 file=$2 what=$3 pattern=$4
  shift 4
  "$@" "$file" 2>&1 | grep -Eq -- "$pattern"
  if [[ $? == "$inverted" ]]; then ok "$(basename "$file"): $what"; else fail "$(basename "$file"): $what"; fi
}

# The compiler flags each unit of FILE recorded in its debug information.
producers() { readelf --debug-dump=info "$1" 2>/dev/null | grep 'DW_AT_producer'; }
# last_flags FILE REGEX: for each unit, the last of its recorded flags that
# matches REGEX, the one the compiler obeyed ("-fstack-protector-strong
# -fstack-protector" is the weak one), or "none". clang records "-D NAME" as
# two words; they are read as one.
last_flags() {
  producers "$1" | awk -v re="$2" '{
    last = "none"
    for (i = 1; i <= NF; i++) {
      flag = $i
      if (flag ~ /^-[DU]$/ && i < NF) flag = flag $(++i)
      if (flag ~ re) last = flag
    }
    print last
  }'
}
# units_with FILE WHAT REGEX WANTED: every unit of FILE recorded flags, and in
# each the last flag matching REGEX matches WANTED too.
units_with() {
  local file=$1 what=$2 flags units other
  flags=$(last_flags "$file" "$3")
  units=$(grep -c . <<<"$flags")
  other=$(grep -Evc -- "$4" <<<"$flags")
  if [[ $units == 0 ]]; then
    fail "$(basename "$file"): no unit recorded its compiler flags to show $what"
  elif [[ $other == 0 ]]; then
    ok "$(basename "$file"): all $units units compiled with $what"
  else
    fail "$(basename "$file"): $other of $units units not compiled with $what"
  fi
}

hardening() {
  local library=$1 zelname=$2 fortify=$3 debug=${4:-0} file
  for file in "$library" "$zelname"; do
    output_has "$file" "stack protector" ' __stack_chk_fail' readelf --dyn-syms -W
    output_has "$file" "RELRO" 'GNU_RELRO' readelf -lW
    output_has "$file" "BIND_NOW" '\(BIND_NOW\)|\(FLAGS_1\).* NOW' readelf -dW
    output_has "$file" "GNU_STACK present" 'GNU_STACK' readelf -lW
    output_lacks "$file" "non-executable stack" 'GNU_STACK.* RWE ' readelf -lW
  done
  if [[ $fortify == 1 ]]; then
    output_has "$library" "FORTIFY (checked printf family)" ' __v?s?n?printf_chk| __vfprintf_chk' readelf --dyn-syms -W
    # zelname's few printf calls may all be proven safe and left unchecked;
    # then the flags recorded by the compiler (clang) say FORTIFY was on: the
    # last -D or -U of it, as a later -U_FORTIFY_SOURCE turns it off.
    if readelf --dyn-syms -W "$zelname" | grep -Eq ' __v?s?n?printf_chk'; then
      ok "$(basename "$zelname"): FORTIFY (checked printf family)"
    else
      units_with "$zelname" "FORTIFY (no checked printf call, so the recorded -D_FORTIFY_SOURCE)" \
        '^-[DU]_FORTIFY_SOURCE' '^-D_FORTIFY_SOURCE=[23]$'
    fi
  fi
  # The strength shows only in the recorded compiler flags: -fstack-protector
  # guards char arrays and links __stack_chk_fail just the same.
  if [[ $debug == 1 ]]; then
    units_with "$library" -fstack-protector-strong '^-f(no-)?stack-protector' '^-fstack-protector-(strong|all)$'
  fi
  output_has "$zelname" "PIE" 'Type: +DYN' readelf -hW
  output_has "$zelname" "PIE flag" '\(FLAGS_1\).* PIE' readelf -dW
}

target() {
  local library=$1 libcxx=$2 thumb2=$3 no_rtti=${4:-0}
  if [[ $libcxx == 1 ]]; then
    output_has "$library" "NEEDED libc++.so.1" '\(NEEDED\).*\[libc\+\+\.so\.1\]' readelf -dW
    output_lacks "$library" "no libstdc++.so.6" '\(NEEDED\).*\[libstdc\+\+\.so' readelf -dW
  fi
  if [[ $thumb2 == 1 ]]; then
    output_has "$library" "Tag_THUMB_ISA_use: Thumb-2" 'Tag_THUMB_ISA_use: Thumb-2' readelf -A
    # A Thumb function's address has bit 0 set; ARM-mode code would not.
    local addresses odd=0 even=0 address
    addresses=$(readelf --dyn-syms -W "$library" | awk '$4 == "FUNC" && $7 != "UND" { print $2 }')
    for address in $addresses; do
      if (((16#$address) & 1)); then odd=$((odd + 1)); else even=$((even + 1)); fi
    done
    if [[ $odd -gt 0 && $even == 0 ]]; then
      ok "$(basename "$library"): all $odd exported functions are Thumb code"
    else
      fail "$(basename "$library"): $odd Thumb and $even ARM-mode exported functions"
    fi
  fi
  if [[ $no_rtti == 1 ]]; then
    # type_info objects and names (_ZTI, _ZTS), of pointers to them too, that
    # are not the standard library's (St, NSt).
    local own
    own=$(readelf -sW "$library" | awk '{ print $8 }' | sed 's/@.*//' | grep -E '^_ZT[IS]' |
      grep -Ev '^_ZT[IS][PKVR]*N?St' | sort -u | tr '\n' ' ')
    if [[ -z $own ]]; then
      ok "$(basename "$library"): no type_info of the library's own types"
    else
      fail "$(basename "$library"): type_info of its own types: $own"
    fi
    # A library without polymorphic types has no type_info either way: the
    # recorded flags are what show -fno-rtti.
    units_with "$library" -fno-rtti '^-f(no-)?rtti$' '^-fno-rtti$'
  fi
}

instrumented() {
  local sanitizers=$1 file sanitizer
  shift
  [[ $# -gt 0 ]] || fail "instrumented: no files to check"
  for file in "$@"; do
    for sanitizer in ${sanitizers//,/ }; do
      case $sanitizer in
        address) output_has "$file" "AddressSanitizer (__asan_init)" ' __asan_init(@|$)' readelf -sW ;;
        undefined) output_has "$file" "UndefinedBehaviorSanitizer (__ubsan_handle_*)" ' __ubsan_handle_' readelf -sW ;;
        thread) output_has "$file" "ThreadSanitizer (__tsan_init)" ' __tsan_init(@|$)' readelf -sW ;;
        fuzzer) output_has "$file" "coverage for libFuzzer (__sanitizer_cov_*)" ' __sanitizer_cov_' readelf -sW ;;
        *) fail "instrumented: unknown sanitizer '$sanitizer'" ;;
      esac
    done
  done
}

case ${1:-} in
  hardening) hardening "${@:2}" ;;
  target) target "${@:2}" ;;
  instrumented) instrumented "${@:2}" ;;
  *) echo "usage: elf_test.sh hardening|target|instrumented ..." >&2; exit 2 ;;
esac
finish
