#!/usr/bin/env bash
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# Prints the first LANG code block under the heading HEADING (any level), in
# whichever of README.md and docs/*.md holds that heading, so that the tests
# which build the documents' snippets find them wherever a section moves.
# A heading in no document, or in more than one, or without such a block, is
# an error naming what is missing.
# With --all, writes every fenced block of README.md, docs/*.md,
# CONTRIBUTING.md and tests/README.md, and each example of the manual page
# tools/zelname/zelname.1, to OUT: OUT/index.tsv has a row ID, DOCUMENT,
# LINE, LANG a block (LINE its opening fence, LANG "example" for the
# manual's, "" for a bare fence), OUT/ID.body its text (an example's command
# as a shell reads it) and OUT/ID.desc an example's description. Every block
# is listed, whatever its language, so that a test running the documents'
# commands sees each one a document gains.
# Usage: doc_block.sh SOURCE_DIR HEADING LANG
#        doc_block.sh --all SOURCE_DIR OUT (needs awk)
# Needs: bash
set -euo pipefail
if [[ $# == 3 && $1 == --all ]]; then
  source_dir=$2 out=$3
  mkdir -p "$out"
  : >"$out/index.tsv"
  shopt -s nullglob
  n=0
  docs=(README.md)
  for doc in "$source_dir"/docs/*.md; do docs+=("docs/${doc##*/}"); done
  docs+=(CONTRIBUTING.md tests/README.md)
  for doc in "${docs[@]}"; do
    [[ -f $source_dir/$doc ]] || continue
    # A fence may be indented (a block inside a list item): its text loses
    # that indent. One left open runs to the end of the document, which the
    # reader sees as a block too.
    n=$(awk -v doc="$doc" -v out="$out" -v n="$n" '
      function close_block() { close(file); code = 0 }
      !code && match($0, /^ *```/) {
        indent = RLENGTH - 3; lang = substr($0, RLENGTH + 1)
        if (lang ~ /`/) next
        sub(/[ \t]+$/, "", lang)
        code = 1; n++; file = out "/" n ".body"
        printf "" >file
        printf "%d\t%s\t%d\t%s\n", n, doc, NR, lang >>(out "/index.tsv")
        next
      }
      code && $0 ~ /^ *```[ \t]*$/ { close_block(); next }
      code { line = $0; if (substr(line, 1, indent) ~ /^ *$/) line = substr(line, indent + 1); print line >file }
      END { print n }
    ' "$source_dir/$doc")
  done
  # The manual's EXAMPLES: each command, as ".TP" then ".B COMMAND" or as an
  # unfilled bold line (".nf", "\fBCOMMAND\fR"), then its description. An
  # EXAMPLES section in which neither form finds a command stops the run, so
  # a page set another way cannot leave its examples unrun.
  if [[ -f $source_dir/tools/zelname/zelname.1 ]]; then
    found=$(awk -v doc=tools/zelname/zelname.1 -v out="$out" -v n="$n" '
      function unescape(text) {
        gsub(/\\-/, "-", text); gsub(/\\e/, "\\", text); gsub(/\\\(co/, "(C)", text)
        gsub(/\\&/, "", text); gsub(/\\%/, "", text); return text
      }
      function example(command) {
        n++; found++; desc = out "/" n ".desc"
        print unescape(command) >(out "/" n ".body"); close(out "/" n ".body")
        printf "" >desc
        printf "%d\t%s\t%d\texample\n", n, doc, NR >>(out "/index.tsv")
      }
      /^\.SH / { examples = ($0 == ".SH EXAMPLES"); seen = seen || examples; desc = ""; next }
      !examples { next }
      /^\.TP/ { desc = ""; next }
      /^\.B / { example(substr($0, 4)); next }
      /^\\fB.*\\f[RP]$/ { command = substr($0, 4); sub(/\\f[RP]$/, "", command); example(command); next }
      /^\.(nf|fi|RS|RE|PP)$/ || /^\.\\"/ { next }
      desc != "" { print unescape($0) >>desc }
      END { print (seen && !found) ? "none" : "ok" }
    ' "$source_dir/tools/zelname/zelname.1")
    if [[ $found == none ]]; then
      echo "doc_block.sh: tools/zelname/zelname.1 has EXAMPLES but no command in them (.TP and .B, or .nf and \\fB...\\fR)" >&2
      exit 1
    fi
  fi
  exit 0
fi
if [[ $# != 3 ]]; then
  echo "usage: doc_block.sh SOURCE_DIR HEADING LANG" >&2
  echo "       doc_block.sh --all SOURCE_DIR OUT" >&2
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
