#!/usr/bin/env bash
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# Reads the built files with readelf, so a build that lost a flag fails here.
#   elf_test.sh hardening LIBRARY ZELNAME FORTIFY(0|1) DEBUG(0|1)
#     stack protector (its strength from the debug information's recorded
#     flags, when there is debug information), FORTIFY (when optimising), full
#     RELRO, no executable stack; zelname also PIE
#   elf_test.sh target LIBRARY LIBCXX(0|1) THUMB2(0|1)
#     the C++ standard library the build claims (libc++, never libstdc++), and
#     Thumb-2 code for 32-bit ARM. A CMAKE_CXX_FLAGS on the command line
#     replaces a toolchain file's flags without a word; this is what notices.
set -u
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/lib.sh"

# expect|refuse FILE WHAT PATTERN COMMAND... : the command's output on FILE
# must (expect) or must not (refuse) match the pattern.
expect() { match 0 "$@"; }
refuse() { match 1 "$@"; }
match() {
  local inverted=$1 file=$2 what=$3 pattern=$4
  shift 4
  "$@" "$file" 2>&1 | grep -Eq -- "$pattern"
  if [[ $? == "$inverted" ]]; then ok "$(basename "$file"): $what"; else fail "$(basename "$file"): $what"; fi
}

# The compiler flags each unit of FILE recorded in its debug information.
producers() { readelf --debug-dump=info "$1" 2>/dev/null | grep 'DW_AT_producer'; }

hardening() {
  local library=$1 zelname=$2 fortify=$3 debug=${4:-0} file
  for file in "$library" "$zelname"; do
    expect "$file" "stack protector" ' __stack_chk_fail' readelf --dyn-syms -W
    expect "$file" "RELRO" 'GNU_RELRO' readelf -lW
    expect "$file" "BIND_NOW" '\(BIND_NOW\)|\(FLAGS_1\).* NOW' readelf -dW
    expect "$file" "GNU_STACK present" 'GNU_STACK' readelf -lW
    refuse "$file" "non-executable stack" 'GNU_STACK.* RWE ' readelf -lW
  done
  if [[ $fortify == 1 ]]; then
    expect "$library" "FORTIFY (checked printf family)" ' __v?s?n?printf_chk| __vfprintf_chk' readelf --dyn-syms -W
    # zelname's few printf calls may all be proven safe and left unchecked;
    # then the flag recorded by the compiler (clang) says FORTIFY was on.
    if readelf --dyn-syms -W "$zelname" | grep -Eq ' __v?s?n?printf_chk' ||
      producers "$zelname" | grep -q -- '_FORTIFY_SOURCE=2'; then
      ok "$(basename "$zelname"): FORTIFY (checked printf family, or the recorded flag)"
    else
      fail "$(basename "$zelname"): FORTIFY (checked printf family, or the recorded flag)"
    fi
  fi
  # The strength shows only in the recorded compiler flags: -fstack-protector
  # guards char arrays and links __stack_chk_fail just the same.
  if [[ $debug == 1 ]]; then
    local producers weak
    producers=$(producers "$library" | grep -c .)
    weak=$(producers "$library" | grep -vc -- '-fstack-protector-strong')
    if [[ $producers -gt 0 && $weak == 0 ]]; then
      ok "$(basename "$library"): all $producers units compiled with -fstack-protector-strong"
    else
      fail "$(basename "$library"): $weak of $producers units not compiled with -fstack-protector-strong"
    fi
  fi
  expect "$zelname" "PIE" 'Type: +DYN' readelf -hW
  expect "$zelname" "PIE flag" '\(FLAGS_1\).* PIE' readelf -dW
}

target() {
  local library=$1 libcxx=$2 thumb2=$3
  if [[ $libcxx == 1 ]]; then
    expect "$library" "NEEDED libc++.so.1" '\(NEEDED\).*\[libc\+\+\.so\.1\]' readelf -dW
    refuse "$library" "no libstdc++.so.6" '\(NEEDED\).*\[libstdc\+\+\.so' readelf -dW
  fi
  if [[ $thumb2 == 1 ]]; then
    expect "$library" "Tag_THUMB_ISA_use: Thumb-2" 'Tag_THUMB_ISA_use: Thumb-2' readelf -A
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
}

case ${1:-} in
  hardening) hardening "${@:2}" ;;
  target) target "${@:2}" ;;
  *) echo "usage: elf_test.sh hardening|target ..." >&2; exit 2 ;;
esac
finish
