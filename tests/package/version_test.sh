#!/usr/bin/env bash
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# The release's version is project(VERSION) in CMakeLists.txt; the newest
# "## X.Y.Z" heading of CHANGELOG.md, zelname's version in Android.bp and the
# upstream part of debian/changelog's newest entry must say the same. Then
# each way of one of them drifting is planted in a copy of the four files and
# must be rejected, naming the file.
# Usage: version_test.sh SOURCE_DIR
set -uo pipefail
root=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/../lib.sh"
files=(CMakeLists.txt CHANGELOG.md Android.bp debian/changelog)

# FILE VERSION, one line for each of the four files under DIR; VERSION is
# empty where the file does not say one.
versions() {
  local dir=$1
  echo "CMakeLists.txt $(grep -Eo '^project\([A-Za-z]+ VERSION [0-9.]+' "$dir/CMakeLists.txt" | grep -Eo '[0-9.]+$')"
  echo "CHANGELOG.md $(sed -En 's/^## ([0-9]+\.[0-9]+\.[0-9]+)( .*)?$/\1/p' "$dir/CHANGELOG.md" | head -n 1)"
  echo "Android.bp $(grep -Eo 'ZELUTILS_VERSION=\\"[^\\]*' "$dir/Android.bp" | cut -d'"' -f2)"
  # Without the epoch and the Debian revision a non-native version would carry.
  echo "debian/changelog $(sed -En '1s/^[a-z0-9.+-]+ \(([0-9]+:)?([^)]+)\).*/\2/p' "$dir/debian/changelog" | sed -E 's/-[^-]*$//')"
}

# Succeeds when the four files under DIR give one version; otherwise says
# which file gives none, or every file's version.
agree() {
  local file version listed=() missing=0
  while read -r file version; do
    [[ -n $version ]] || { echo "$file: no version found"; missing=1; }
    listed+=("$file ${version:-none}")
  done <<<"$(versions "$1")"
  [[ $missing == 0 && $(versions "$1" | cut -d' ' -f2 | sort -u | wc -l) == 1 ]] && return
  local IFS=,
  echo "the versions differ:${listed[*]/#/ }"
  return 1
}

versions "$root"
run_check "CMakeLists.txt, CHANGELOG.md, Android.bp and debian/changelog give one version" agree "$root"
want=$(versions "$root" | sed -n 's/^CMakeLists.txt //p')

# WHAT|FILE|SED|SAID: FILE edited by the sed script so that it drifts; agree
# must fail, and its message say SAID.
while IFS='|' read -r what file edit said; do
  rm -rf "$work/copy"
  for each in "${files[@]}"; do
    mkdir -p "$work/copy/$(dirname "$each")"
    cp "$root/$each" "$work/copy/$each"
  done
  sed -i -E "$edit" "$work/copy/$file"
  if cmp -s "$root/$file" "$work/copy/$file"; then
    fail "planting '$what' changed nothing in $file"
  elif agree "$work/copy" >"$work/out"; then
    fail "not rejected: $what"
  else
    message=$(tr '\n' ' ' <"$work/out")
    [[ $message == *"$said"* ]]
    result "rejected: $what: $message"
  fi
done <<CASES
project(VERSION) raised alone|CMakeLists.txt|s/^(project\([A-Za-z]+ VERSION )[0-9.]+/\19.9.9/|CMakeLists.txt 9.9.9
a newer release heading above the current one|CHANGELOG.md|0,/^## [0-9]/s/^(## [0-9])/## 9.9.9 - 2027-01-01\n\n\1/|CHANGELOG.md 9.9.9
no release heading at all|CHANGELOG.md|s/^## [0-9].*/## Older/|CHANGELOG.md: no version found
zelname's version in Android.bp left behind|Android.bp|s/(ZELUTILS_VERSION=\\\\")[^\\\\]*/\10.9.0/|Android.bp 0.9.0
a debian/changelog entry for another version on top|debian/changelog|1s/\(${want//./\\.}\)/(9.9.9)/|debian/changelog 9.9.9
CASES
finish
