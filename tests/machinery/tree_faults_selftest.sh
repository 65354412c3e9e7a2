#!/usr/bin/env bash
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# package_test.sh and subproject_test.sh, whose input is the tree itself, on
# copies of the tree's build files with one fault planted in each: the
# package accepting an older version, the prefix put in front of an absolute
# directory in the .pc file, a newer standard forced on consumers; and, for a
# parent project, install rules added, the top-level settings (build type,
# standard) made in it too, zelname not asking for C++17 itself. Each must be
# rejected with the line that names it (the tree as it is passes as
# package_consumer and subproject).
# Usage: tree_faults_selftest.sh SOURCE_DIR CXX (needs cmake and ninja)
# Needs: cmake ninja pkg-config readelf objdump
set -u
# shellcheck source=tests/machinery/common.sh
. "$(dirname "$0")/common.sh"
source_dir=$1 cxx=$2

# Each case: the checker, the fault's name, the file, the sed expression
# that plants it, and the line the checker must print.
while IFS='|' read -r checker fault file expression line; do
  copy=$work/$fault
  mkdir -p "$copy/tests"
  cp -r "$source_dir"/{CMakeLists.txt,cmake,src,include,tools} "$copy/"
  mkdir -p "$copy/tests/package"
  cp -r "$source_dir"/tests/package/{consumer,subproject} "$copy/tests/package/"
  sed -i -E "$expression" "$copy/$file"
  if cmp -s "$source_dir/$file" "$copy/$file"; then
    fail "$fault: the expression changes nothing in $file"
    continue
  fi
  case $checker in
    package) verdict reject "package_test.sh, $fault" "$line" \
      bash "$tests_dir/package/package_test.sh" "$copy" "$copy/tests/package/consumer" "$copy/package" "$cxx" ;;
    subproject) verdict reject "subproject_test.sh, $fault" "$line" \
      bash "$tests_dir/package/subproject_test.sh" "$copy" "$copy/subproject" "$cxx" ;;
  esac
done <<'FAULTS'
package|any-newer-version|CMakeLists.txt|s/COMPATIBILITY SameMajorVersion/COMPATIBILITY AnyNewerVersion/|^FAIL find_package\(ZelUtils 0\.9\) accepted, want refused$
package|prefix-before-absolute|cmake/WritePkgConfig.cmake|s/IS_ABSOLUTE "\$\{PC_\$\{kind\}\}"/FALSE/|^FAIL absolute: pkg-config libdir .*//
package|pc-prefix-not-relocatable|cmake/WritePkgConfig.cmake|s/"\\\$\{pcfiledir\}\/\$\{up\}"/"${CMAKE_INSTALL_PREFIX}"/|^FAIL the moved zelutils.pc still names
package|pc-prefix-relocated-under-usr|cmake/WritePkgConfig.cmake|s/ OR CMAKE_INSTALL_PREFIX STREQUAL "\/usr"//|^FAIL an install under /usr: prefix=\$\{pcfiledir\}
package|cxx17-for-consumers|src/CMakeLists.txt|s/PUBLIC cxx_std_11/PUBLIC cxx_std_17/|^FAIL relative: find_package consumer$
subproject|install-rules|CMakeLists.txt|s/^(option\(ZELUTILS_INSTALL .*) \$\{PROJECT_IS_TOP_LEVEL\}\)$/\1 ON)/|^FAIL plain: the library added install rules
subproject|top-level-settings-everywhere|CMakeLists.txt|s/^if\(PROJECT_IS_TOP_LEVEL\)$/if(TRUE)/|^FAIL plain: a build type forced into the parent's cache$
subproject|zelname-without-cxx17|tools/zelname/CMakeLists.txt|s/^target_compile_features\(zelname_routines PUBLIC cxx_std_17\)$//|^FAIL with-zelname: build$
FAULTS
finish
