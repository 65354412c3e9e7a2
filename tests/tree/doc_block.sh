#!/usr/bin/env bash
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# Prints the first LANG code block under the heading HEADING (any level), in
# whichever of README.md and docs/*.md holds that heading, so that the tests
# which build the documents' snippets find them wherever a section moves.
# A heading in no document, or in more than one, or without such a block, is
# an error naming what is missing.
# Usage: doc_block.sh SOURCE_DIR HEADING LANG
set -euo pipefail
if [[ $# != 3 ]]; then
  echo "usage: doc_block.sh SOURCE_DIR HEADING LANG" >&2
  exit 2
fi
source_dir=$1 heading=$2 lang=$3
shopt -s nullglob
found=()
for doc in "$source_dir/README.md" "$source_dir"/docs/*.md; do
  if grep -qxE "#+ $(sed 's/[][\.*^$()+?{}|/]/\\&/g' <<<"$heading")" "$doc"; then
    found+=("$doc")
  fi
done
if [[ ${#found[@]} == 0 ]]; then
  echo "doc_block.sh: no heading \"$heading\" in README.md or docs/*.md" >&2
  exit 1
elif [[ ${#found[@]} -gt 1 ]]; then
  echo "doc_block.sh: the heading \"$heading\" is in ${found[*]}: keep one" >&2
  exit 1
fi
block=$(awk -v heading="$heading" -v lang="$lang" '
  /^#+ / { title = $0; sub(/^#+ /, "", title); if (inside && !code) exit; inside = (title == heading); next }
  inside && !code && $0 == "```" lang { code = 1; next }
  code && /^```$/ { exit }
  code { print }
' "${found[0]}")
if [[ -z $block ]]; then
  echo "doc_block.sh: no \`\`\`$lang block under \"$heading\" in ${found[0]}" >&2
  exit 1
fi
printf '%s\n' "$block"
