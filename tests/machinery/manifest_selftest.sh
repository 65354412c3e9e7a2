#!/usr/bin/env bash
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# tests/machinery/suite_manifest.cmake on a fixture tree and build: a test
# list (as ctest --show-only=json-v1 prints it), the executables with their
# sources and the rows the configure left out, all written here. Complete,
# it passes; a script no test runs, a test source whose binary no test runs,
# a test without an area's label, a test:NAME row without its test, a row
# that matches no file, a test without its row in tests/checks.md, or a
# checks.md with no row at all fails, naming it; a row left out of the build
# does not.
# Usage: manifest_selftest.sh   (needs cmake)
# Needs: cmake
set -u
# shellcheck source=tests/machinery/common.sh
. "$(dirname "$0")/common.sh"
manifest=$tests_dir/machinery/suite_manifest.cmake
src=$work/src build=$work/build
mkdir -p "$src/tests/area" "$src/tests/machinery" "$build/suite_manifest"
: >"$src/tests/area/CMakeLists.txt"
printf '#!/bin/sh\n' >"$src/tests/area/run_test.sh"
printf '#!/bin/sh\n' >"$src/tests/area/gone_test.sh"
: >"$src/tests/area/unit_test.cpp"
printf 'tests/area/gone_test.sh\tother\tnot in this fixture'"'"'s suite\ntest:guard\tother\tthe guard\n' \
  >"$src/tests/machinery/suite_manifest.tsv"

# fixture FAULT: the build's files and test list, with FAULT (none,
# unrun-script, unrun-binary, unlabelled, no-guard, stale-row, left-out,
# no-check-row, no-checks).
fixture() {
  local fault=$1 label=area run=$src/tests/area/run_test.sh binary=$build/unit guard=guard
  [[ $fault == unrun-script ]] && run=$work/elsewhere.sh
  [[ $fault == unrun-binary ]] && binary=$build/other
  [[ $fault == unlabelled ]] && label=memcheck
  [[ $fault == no-guard ]] && guard=other_test
  printf '%s\t%s\n' "$build/unit" "$src/tests/area/unit_test.cpp" >"$build/suite_manifest/executables.txt"
  printf 'tests/area/gone_test.sh\n' >"$build/suite_manifest/excluded.txt"
  [[ $fault == left-out ]] && printf 'tests/area/run_test.sh\n' >>"$build/suite_manifest/excluded.txt"
  printf '| check | what |\n| --- | --- |\n| `run` `guard` | a run |\n| `Unit.*` `other_*` | units |\n' >"$src/tests/checks.md"
  [[ $fault == no-check-row ]] && sed -i 's/`Unit\.\*` //' "$src/tests/checks.md"
  [[ $fault == no-checks ]] && rm "$src/tests/checks.md"
  [[ $fault == stale-row ]] && printf 'tests/area/moved_test.sh\tother\tgone\n' >>"$src/tests/machinery/suite_manifest.tsv"
  cat >"$work/tests.json" <<JSON
{"kind": "ctestInfo", "version": {"major": 1, "minor": 0}, "tests": [
 {"name": "run", "command": ["bash", "$run", "x"], "properties": [{"name": "LABELS", "value": ["$label"]}]},
 {"name": "Unit.Case", "command": ["$binary", "--gtest_filter=Unit.Case"], "properties": [{"name": "LABELS", "value": ["area"]}]},
 {"name": "$guard", "command": ["cmake", "-DPROBE=$src/tests/area/gone_test.sh"], "properties": [{"name": "LABELS", "value": ["area"]}]}]}
JSON
}
check_manifest() {
  fixture "$1"
  cmake -DSOURCE_DIR="$src" -DBUILD_DIR="$build" -DSUITE=fixture -DTESTS_JSON="$work/tests.json" -P "$manifest"
}
while read -r want fault line; do
  cp "$src/tests/machinery/suite_manifest.tsv" "$work/table"
  verdict "$want" "$fault" "${line//\~/ }" check_manifest "$fault"
  cp "$work/table" "$src/tests/machinery/suite_manifest.tsv"
done <<'CASES'
accept none ^suite_manifest:~fixture:~3~tests,~each~with~its~area~and~its~row~in~tests/checks.md;~every~one~of~3~test~files
accept left-out ^suite_manifest:~fixture:~3~tests
reject unrun-script ^suite_manifest:~fixture:~no~test~runs~tests/area/run_test.sh~\(not~left~out
reject unrun-binary ^suite_manifest:~fixture:~no~test~runs~tests/area/unit_test.cpp~\(not~left~out
reject unlabelled ^suite_manifest:~fixture:~test~run~carries~no~area's~label
reject no-guard ^suite_manifest:~fixture:~no~test~guard~\(not~left~out
reject stale-row ^suite_manifest:~fixture:~the~row~of~tests/area/moved_test.sh~.*matches~no~test~file
reject no-check-row ^suite_manifest:~fixture:~test~Unit.Case~has~no~row~in~tests/checks.md:~add~one
reject no-checks ^suite_manifest:~fixture:~tests/checks.md:~no~row~of~the~table~of~checks~read
CASES
finish
