#!/usr/bin/env bash
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# zelname's bash completion, run as bash runs it: the function `complete`
# names for zelname, given COMP_LINE and COMP_POINT, with the words it
# offers read back as the line would show them (bash replaces only what
# follows the last of COMP_WORDBREAKS in the word).
# Usage: zelname_completion_test.sh COMPLETION ZELNAME
# Needs: bash
set -uo pipefail
completion=$1 zelname=$2
here=$(dirname "$0")
# shellcheck source=tests/lib.sh
. "$here/../lib.sh"
work=
scratch_dir work
# The zelname being completed is the one of PATH, by its name, as a user
# types it.
mkdir -p "$work/bin" "$work/stub" "$work/files/ab.d" || die "mkdir"
ln -s "$(cd "$(dirname "$zelname")" && pwd)/$(basename "$zelname")" "$work/bin/zelname" || die "ln"
touch "$work/files/a.log" "$work/files/cfile" "$work/files/b=c.log"
# shellcheck source=tools/zelname/zelname.bash-completion
. "$completion" || die "sourcing $completion"
registration=$(complete -p zelname 2>/dev/null)
function=$(sed -nE 's/.*-F ([^ ]+).*/\1/p' <<<"$registration")
[[ -n $function ]] && declare -F "$function" >/dev/null
result "complete -p zelname names a function: $registration"

# What the line would show for each offer, sorted, one a line.
offers() {
  local line=$1
  local COMP_LINE=$line COMP_POINT=${#line} COMPREPLY=()
  local -a COMP_WORDS
  read -ra COMP_WORDS <<<"$line"
  [[ $line == *' ' ]] && COMP_WORDS+=('')
  local COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  local word=${COMP_WORDS[COMP_CWORD]}
  local kept=${word%"${word##*["$COMP_WORDBREAKS"]}"}
  (cd "$work/files" && "$function" zelname "$word" "${COMP_WORDS[COMP_CWORD - 1]}" &&
    for each in "${COMPREPLY[@]}"; do printf '%s\n' "$kept$each"; done) | sort
}

# The kinds as zelname's usage error names them, not as the completion
# finds them.
kinds=$(PATH=$work/bin zelname 2>&1 | sed -nE 's/.*\(one of: (.*)\)$/\1/p' | tr ' ' '\n' | sort)
[[ $(wc -l <<<"$kinds") -ge 5 ]] || die "the kinds from zelname's usage error: $kinds"
with_key() { printf '%s%s\n' "$1" "${kinds//$'\n'/$'\n'$1}"; }
nl=$'\n'

# LINE | WANT (the offers, sorted, | between them) | the fault it shows
cases=(
  "zelname --an|--annotate|options not taken from --help"
  "zelname --ma|--match=|--match= not offered as it is written"
  "zelname cmd --js|--json|options only before the KIND"
  "zelname r|rat${nl}ret|KINDs not offered first"
  "zelname --list s|state${nl}subtype|no KINDs after --list"
  "zelname --list rat ||a second KIND offered after --list KIND"
  "zelname ret ZEL_RET_O|ZEL_RET_OK${nl}ZEL_RET_OUT_OF_MEM|a KIND's texts not offered for a VALUE"
  "zelname --annotate request=c|request=cmd|KEY= not followed by a KIND"
  "zelname --annotate tech=r|tech=rat${nl}tech=ret|KEY= followed by other words"
  "zelname --annotate request=|$(with_key request=)|KEY= followed by no KIND"
  "zelname --annotate a|a.log${nl}ab.d|no files after --annotate"
  "zelname --annotate c|cfile${nl}cmd|KINDs and files not both offered"
  "zelname --annotate b=|$(with_key b= | sed '1i b=c.log' | sort)|a file with = not offered beside KEY=KIND"
  "zelname --annotate --match ||an ERE completed"
  "zelname --annotate --match=Zel||an ERE completed after ="
  "zelname -- --an||an option offered after --"
)
check_cases() {
  local each line want why got
  for each in "${cases[@]}"; do
    IFS='|' read -r line want why <<<"${each//$nl/$'\x01'}"
    want=${want//$'\x01'/$nl}
    got=$(PATH=$work/bin:$PATH offers "$line")
    if [[ $got == "$want" ]]; then
      ok "$1'$line': $(tr '\n' ' ' <<<"$got")"
    else
      fail "$1'$line' ($why): got $(tr '\n' ' ' <<<"$got")"
    fi
  done
}
COMP_WORDBREAKS=$' \t\n"'"'"'><=;|&(:' check_cases ""
# bash-completion's setups may take = out of the breaks: the same offers.
COMP_WORDBREAKS=$' \t\n"'"'"'><;|&(' check_cases "without = in COMP_WORDBREAKS: "

# The kinds and options are the tool's, asked at each completion: a
# zelname with other kinds and options gets other offers.
cat >"$work/stub/zelname" <<'EOF'
#!/usr/bin/env bash
case $1 in
  --list) printf 'zzz\t1\tZ_ONE\nzzz\t2\tZ_TWO\nyyy\t1\tY_ONE\n' ;;
  --help) printf 'Usage: zelname\n\nOptions:\n      --zap     zap\n\nMore:\n' ;;
esac
EOF
chmod +x "$work/stub/zelname"
got=$(PATH=$work/stub:$PATH offers "zelname ")
same_text "the KINDs are those of the zelname completed" "$got" "yyy${nl}zzz"
got=$(PATH=$work/stub:$PATH offers "zelname --")
same_text "the options are those of its --help" "$got" "--zap"
# No zelname at all: nothing offered, no message.
got=$(PATH=$work/stub:$PATH offers "nosuchzelname r" 2>&1)
same_text "a zelname that cannot run: nothing offered" "$got" ""
finish
