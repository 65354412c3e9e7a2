#!/usr/bin/env bash
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# zelname's bash completion, run as bash runs it: the function `complete`
# names for zelname, given COMP_LINE and COMP_POINT, with the words it
# offers read back as the line would show them (bash replaces only what
# follows the last of COMP_WORDBREAKS in the word); then what bash makes of
# a single reply with the options the function set (a recording compopt:
# outside a completion bash's own fails), read back by the shell as words.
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
  "zelname --mmexternal=|--mmexternal=fulljson${nl}--mmexternal=msg${nl}--mmexternal=rawmsg|--mmexternal's INPUTs not offered"
  "zelname --mmexternal=r|--mmexternal=rawmsg|--mmexternal's INPUTs not taken from its usage error"
  "zelname --mmexternal c|cmd|FILEs offered to --mmexternal, which reads standard input alone"
  "zelname --mmexternal=fulljson request=c|request=cmd|KEY=KIND not offered after --mmexternal=INPUT"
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

# What bash does with a single reply: it replaces what follows the last
# break of the word (outside quotes), or its open quote, by the reply, then
# adds a space unless the function set nospace; with filenames, a directory
# gets a / and no space. The shell then reads the line as words.
compopt() {
  while (($#)); do
    case $1 in
      -o) completion_options+=("$2") && shift 2 ;;
      *) shift ;;
    esac
  done
}
# LINE as bash leaves it after one TAB, then "|" and the options set, or
# the offers when there is not exactly one.
finished() {
  local line=$1 COMP_LINE=$1 COMP_POINT=${#1} COMPREPLY=() completion_options=()
  (
    cd "$work/files" || exit 1
    "$function" zelname "" "" || exit 1
    if ((${#COMPREPLY[@]} != 1)); then
      printf 'offers:%s\n' "${COMPREPLY[*]}"
      exit 0
    fi
    # The part bash replaces: after the last break outside quotes and
    # escapes (a blank is one), or after the open quote.
    local keep=0 i c quote=''
    for ((i = 0; i < ${#line}; ++i)); do
      c=${line:i:1}
      if [[ -n $quote ]]; then
        [[ $c == "$quote" ]] && quote=''
      elif [[ $c == \\ ]]; then
        ((++i))
      elif [[ $c == [\'\"] ]]; then
        quote=$c keep=$((i + 1))
      elif [[ $COMP_WORDBREAKS == *"$c"* ]]; then
        keep=$((i + 1))
      fi
    done
    local done=${line:0:keep}${COMPREPLY[0]}
    local options=" ${completion_options[*]} "
    if [[ $options == *" filenames "* && -d ${COMPREPLY[0]} ]]; then
      done+=/
    elif [[ $options != *" nospace "* ]]; then
      done+=' '
    fi
    printf '%s|%s\n' "$done" "${completion_options[*]}"
  )
}
# The words the shell reads from a finished line, one a line, and whether
# the cursor is after a space (a new word begins).
words_of() {
  local -a got
  eval "got=(${1%|*})" || return 1
  printf '%s\n' "${got[@]}"
  [[ ${1%|*} == *' ' ]] && echo '(space)'
  return 0
}
# LINE | the words the shell gets, ^ between them, (space) when one follows |
# the fault it shows
finishing=(
  "zelname state unk|zelname^state^unknown or invalid^(space)|a text with blanks left unquoted"
  "zelname state unknown\\ o|zelname^state^unknown or invalid^(space)|an escaped blank taken for a break"
  "zelname state 'unk|zelname^state^unknown or invalid^(space)|the open single quote not closed"
  "zelname state \"unk|zelname^state^unknown or invalid^(space)|the open double quote not closed"
  "zelname state 'unknown or invalid' unk|zelname^state^unknown or invalid^unknown or invalid^(space)|a quoted VALUE before taken for several"
  "zelname msg ZEL_REQUEST_BRING_RAT_U|zelname^msg^ZEL_REQUEST_BRING_RAT_UP_MSG^(space)|a plain text quoted or broken"
  "zelname --ma|zelname^--match=|a space after --match="
  "zelname --annotate --ma|zelname^--annotate^--match=|a space after --match= after --annotate"
  "zelname --an|zelname^--annotate^(space)|no space after a whole option"
  "zelname --annotate request=c|zelname^--annotate^request=cmd^(space)|no space after KEY=KIND"
  "zelname --annotate cf|zelname^--annotate^cfile^(space)|a FILE not finished"
  "zelname --annotate ab|zelname^--annotate^ab.d/|a folder not given its / (no filenames option)"
)
for each in "${finishing[@]}"; do
  IFS='|' read -r line want why <<<"$each"
  reply=$(COMP_WORDBREAKS=$' \t\n"'"'"'><=;|&(:' PATH=$work/bin:$PATH finished "$line")
  got=$(words_of "$reply" 2>&1 | paste -sd '^')
  if [[ $got == "$want" ]]; then
    ok "finished by bash: '$line' -> ${got//^/ | }"
  else
    fail "finished by bash: '$line' ($why): the line '${reply%|*}' (options: ${reply##*|}) gives ${got//^/ | }"
  fi
done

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
