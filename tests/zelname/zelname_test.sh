#!/usr/bin/env bash
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# zelname's outputs, messages and exit codes; with --json=PYTHON3, its --json
# output instead, which python3 parses (a test of its own, skipped without it).
# Usage: zelname_test.sh TRANSCRIPTION VERSION --plain|--json=[PYTHON3] [EMULATOR...] ZELNAME
#   (as CMake puts them)
# Needs: bash od localedef
set -u
usage="usage: $0 TRANSCRIPTION VERSION --plain|--json=[PYTHON3] [EMULATOR...] ZELNAME"
(($# >= 4)) || { echo "$usage"; exit 2; }
transcription=$1 version=$2
case $3 in
  --plain) part=plain ;;
  --json=*) part=json python=${3#--json=} ;;
  *) echo "$usage"; exit 2 ;;
esac
shift 3
zelname=("$@")
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/../lib.sh"
work=
scratch_dir work
if [[ $part == json && -z $python ]]; then
  skip python3 "the JSON checks: python3 was not found at configure time"
fi

# stderr is compared exactly in every build: a build with a diagnostic sink
# must not add the library's own line to zelname's one line per miss.


# zelname_gives NAME STATUS STDOUT STDERR -- ARGS...   (stdout and stderr exact; stdin from $stdin)
stdin=/dev/null
zelname_gives() {
  local name=$1 want_status=$2 want_out=$3 want_err=$4
  shift 5
  "${zelname[@]}" "$@" <"$stdin" >"$work/out" 2>"$work/err"
  local status=$? out err
  out=$(cat "$work/out")
  err=$(cat "$work/err")
  if [[ $status == "$want_status" && $out == "$want_out" && $err == "$want_err" ]]; then
    ok "$name"
  else
    fail "$name"
    echo "  status $status (want $want_status)"
    echo "  stdout: $out"
    echo "  want:   $want_out"
    echo "  stderr: $err"
    echo "  want:   $want_err"
  fi
}

nl=$'\n'
try="Try 'zelname --help' for more information."
kinds=$(cut -f1 "$transcription" | uniq | tr '\n' ' ')
kinds=${kinds% }
# Misses taken from the transcription, so a new row never makes one a hit.
cmd_miss=$(bash "$(dirname "$0")/miss_value.sh" "$transcription" cmd) || exit 1
msg_miss=$(bash "$(dirname "$0")/miss_value.sh" "$transcription" msg) || exit 1
subtype_gap=$(bash "$(dirname "$0")/miss_value.sh" "$transcription" subtype gap) || exit 1

# The lines from standard input that both parts read: VALUEs one a line,
# then lines as logs carry them, a line far longer than a read block and a
# mix of every kind of line (each described where its plain check reads it).
long_digits=$(printf '7%.0s' {1..1100})
printf '6\n\n19\n   \nZEL_NOTIFY_RAT_LOST_MSG\n0x\n22' >"$work/values"
printf '6\r\n\r\n 19 \r\n\0abc\n6\0junk\n\0\n5' >"$work/logs"
{ printf '%s' "$long_digits$long_digits$long_digits"; head -c 200000 /dev/zero | tr '\0' 7; printf '\r\n6\n'; } >"$work/longline"
{
  printf '6\n6\r\n 19 \n\0abc\n6\0junk\n\n\r\n'
  head -c 1048576 /dev/zero | tr '\0' a; printf '\n'
  head -c 1048576 /dev/zero | tr '\0' '\377'; printf '\n'
  printf '\xc0\xaf\nZEL_NOTIFY_RAT_LOST_MSG\r\nx\ty\n%s\n5' "$msg_miss"
} >"$work/mixed"

if [[ $part == json ]]; then
  # --json: valid JSON, strings escaped, misses with their reason.
  json_is() { # NAME PYTHON_EXPRESSION_OVER_d -- ARGS...
    local name=$1 expression=$2
    shift 3
    "${zelname[@]}" --json "$@" <"$stdin" >"$work/json" 2>"$work/err"
    "$python" -c "import json,sys; d=json.load(open(sys.argv[1])); sys.exit(0 if ($expression) else 1)" "$work/json"
    result "json: $name"
  }
  # The rows as a Python list of [kind, value, text], from the transcription:
  # a row added to any kind changes the data, not this test.
  rows_of() { awk -F'\t' -v kind="${1:-}" 'kind == "" || $1 == kind { printf "[\"%s\", %s, \"%s\"], ", $1, $2, $3 }' "$transcription"; }
  json_is "list all" '[[r["kind"], r["value"], r["text"]] for r in d] == ['"$(rows_of)"'] and all(len(r) == 3 for r in d)' -- --list
  json_is "list one kind" '[[r["kind"], r["value"], r["text"]] for r in d] == ['"$(rows_of rat)"']' -- --list rat
  json_is "a hit, a miss, a text" 'd == [
    {"kind": "msg", "input": "6", "value": 6, "text": "ZEL_REQUEST_BRING_RAT_UP_MSG"},
    {"kind": "msg", "input": "'"$msg_miss"'", "value": '"$msg_miss"', "text": None, "error": "no text for value '"$msg_miss"'"},
    {"kind": "msg", "input": "ZEL_NOTIFY_RAT_LOST_MSG", "value": 8, "text": "ZEL_NOTIFY_RAT_LOST_MSG"}]' -- msg 6 "$msg_miss" ZEL_NOTIFY_RAT_LOST_MSG
  json_is "every awkward byte escaped" 'd[0]["input"] == "q\"b\\n\nt\tesc\x1bus\x1fdel\x7f\u00e9\ufffd" and d[0]["text"] is None' -- \
    state $'q"b\\n\nt\tesc\eus\x1fdel\x7f\xc3\xa9\xff'
  # Not UTF-8, each bad byte one U+FFFD: a surrogate, an overlong form, a
  # sequence cut short in the middle and at the very end of the VALUE.
  json_is "ill-formed UTF-8 replaced" '[r["input"] for r in d] == ["s\ufffd\ufffd\ufffd", "o\ufffd\ufffd", "m\ufffd\ufffdA", "e\ufffd\ufffd"]' -- \
    state $'s\xed\xa0\x80' $'o\xc0\xaf' $'m\xe2\x82A' $'e\xe2\x82'
  # Each length's well-formed edges kept; its overlong, surrogate and
  # past-U+10FFFF forms one U+FFFD per byte; a character at the VALUE's end.
  json_is "UTF-8 forms of each length" '[r["input"] for r in d] == [
    "\u0080\u07ff", "\ufffd\ufffd", "\ufffd\ufffd",
    "\u0800\ud7ff\ue000\uffff", "\ufffd" * 3, "\ufffd" * 3, "\ufffd" * 3,
    "\U00010000\U0010ffff", "\ufffd" * 4, "\ufffd" * 4, "\ufffd" * 4,
    "caf\u00e9", "\U0001f600"]' -- state \
    $'\xc2\x80\xdf\xbf' $'\xc0\x80' $'\xc1\xbf' \
    $'\xe0\xa0\x80\xed\x9f\xbf\xee\x80\x80\xef\xbf\xbf' $'\xe0\x80\x80' $'\xe0\x9f\xbf' $'\xed\xa0\x80' \
    $'\xf0\x90\x80\x80\xf4\x8f\xbf\xbf' $'\xf0\x80\x80\x80' $'\xf0\x8f\xbf\xbf' $'\xf4\x90\x80\x80' \
    $'caf\xc3\xa9' $'\xf0\x9f\x98\x80'
  # A character split by the end of a read block (1 MiB), and a line whose
  # blanks outlast a block before its VALUE, and one that stays blank.
  { head -c 1048575 /dev/zero | tr '\0' a; printf '\xc3\xa9\n'; head -c 1100000 /dev/zero | tr '\0' ' '; printf '6\n'
    head -c 1100000 /dev/zero | tr '\0' ' '; printf '\r\n5\n'; head -c 1100000 /dev/zero | tr '\0' '\r'; printf '6\n'; } >"$work/blocks"
  stdin=$work/blocks
  json_is "streamed lines: a character across blocks, blanks longer than a block" 'len(d) == 4 and
    d[0]["input"] == "a" * 1048575 + "\u00e9" and d[1]["input"] == " " * 1100000 + "6" and d[1]["value"] == 6 and
    d[2]["input"] == "5" and d[3]["input"] == "\r" * 1100000 + "6" and d[3]["value"] is None' -- msg
  # More leading blanks than memory holds (64 KiB), in reads of their own,
  # spaces and tabs in turn: the "input" has them in the order they came.
  mkfifo "$work/pieces"
  { head -c 60000 /dev/zero | tr '\0' ' '; sleep 0.3; head -c 10000 /dev/zero | tr '\0' '\t'; sleep 0.3
    head -c 2000 /dev/zero | tr '\0' ' '; sleep 0.3; printf '\t6\n'; } >"$work/pieces" &
  stdin=$work/pieces
  json_is "held blanks past memory, in pieces, in order" 'len(d) == 1 and
    d[0]["input"] == " " * 60000 + "\t" * 10000 + " " * 2000 + "\t6" and d[0]["value"] == 6' -- msg
  wait $!
  stdin=$work/logs
  json_is "NUL lines keep their element" '[r["input"] for r in d] == ["6\r", " 19 \r", "\u0000abc", "6\u0000junk", "\u0000", "5"] and d[2]["text"] is None' -- msg
  stdin=$work/longline
  json_is "the error does not repeat the input" 'len(d[0]["input"]) == 203301 and len(d[0]["error"]) < 300' -- msg
  stdin=$work/mixed
  json_is "one element per VALUE, whatever the line holds" 'len(d) == 12 and [r["input"][:3] for r in d] == ["6", "6\r", " 19", "\u0000ab", "6\u0000j", "aaa", "\ufffd" * 3, "\ufffd\ufffd", "ZEL", "x\ty", "'"${msg_miss:0:3}"'", "5"] and sum(r["text"] is not None for r in d) == 5' -- msg
  stdin=$work/values
  json_is "values from stdin" '[r["value"] for r in d] == [6, 19, 8, None, 22]' -- msg
  stdin=/dev/null
  json_is "no values" 'd == []' -- msg

  # The layout: "[" alone on its line, each element on a line of its own,
  # the later ones after a comma, then "]"; every line between is one
  # element, and together they are the array the document parses to.
  layout='import json, sys
text = open(sys.argv[1]).read()
d = json.loads(text)
lines = text.split("\n")
assert lines[0] == "[" and lines[-2:] == ["]", ""], lines[:1] + lines[-2:]
body = lines[1:-2]
assert len(body) == len(d) > 1, (len(body), len(d))
assert body[0].startswith("  {") and all(line.startswith(", {") for line in body[1:]), body[:2]
assert [json.loads(line[2:]) for line in body] == d'
  for args in "msg 6 $msg_miss ZEL_NOTIFY_RAT_LOST_MSG" "--list" "--list rat"; do
    # shellcheck disable=SC2086 # the words of args
    "${zelname[@]}" --json $args >"$work/json" 2>"$work/err"
    "$python" -c "$layout" "$work/json"
    result "json: one element a line, a comma before each later one: --json $args"
  done
  stdin=$work/values
  "${zelname[@]}" --json msg <"$stdin" >"$work/json" 2>"$work/err"
  "$python" -c "$layout" "$work/json"
  result "json: one element a line, from standard input"

  # Live: a reader of lines gets each element once its VALUE's line is in,
  # before the next VALUE is written (10 s for each, or the check fails).
  "$python" - "$msg_miss" "${zelname[@]}" <<'PY'
import json, os, select, subprocess, sys
miss, command = sys.argv[1], sys.argv[2:]
proc = subprocess.Popen(command + ["--json", "msg"], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
fd = proc.stdout.fileno()
held = b""
def line():
    # The pipe's own bytes, not a buffered reader's: select() must see what
    # has not been read.
    global held
    while b"\n" not in held:
        ready, _, _ = select.select([fd], [], [], 10)
        if not ready:
            sys.exit("no line within 10 s; held: %r" % held)
        chunk = os.read(fd, 65536)
        if not chunk:
            sys.exit("the output ended; held: %r" % held)
        held += chunk
    text, held = held.split(b"\n", 1)
    return text.decode() + "\n"
got = []
for value in ["6", miss, "", "ZEL_NOTIFY_RAT_LOST_MSG"]:
    proc.stdin.write((value + "\n").encode())
    proc.stdin.flush()
    if not value:
        continue  # a blank line: no element, and nothing to wait for
    if not got:
        first = line()
        assert first == "[\n", first
    got.append(line())
proc.stdin.close()
last = line()
assert proc.wait() == 1 and last == "]\n", (proc.returncode, last)  # the miss: 1
elements = [json.loads(text[2:]) for text in got]
assert got[0].startswith("  {") and got[1].startswith(", {"), got
assert [e["value"] for e in elements] == [6, int(miss), 8], elements
assert json.loads("[\n" + "".join(got) + "]\n") == elements
PY
  result "json: live, each element's line out before the next VALUE is written"

  # A read error closes the array: the output stays a document, then the
  # error and status 1.
  "${zelname[@]}" --json msg </ >"$work/json" 2>"$work/err"
  status=$?
  "$python" -c 'import json, sys; sys.exit(json.load(open(sys.argv[1])) != [])' "$work/json" &&
    [[ $status == 1 && $(cat "$work/err") == "zelname: read error: Is a directory" ]]
  result "json: a read error leaves a valid document, then its message and status 1"
  finish
fi

zelname_gives "number to text"          0 "ZEL_REQUEST_BRING_RAT_UP_MSG" '' -- msg 6
zelname_gives "hex value"               0 "ZEL_NOTIFY_DNS_PRIORITY_CMD" '' -- msg 0x13
zelname_gives "upper-case hex"          0 "subtype_wlan_b" '' -- subtype 0X14
zelname_gives "upper-case hex digit"    0 "subtype_hspap" '' -- subtype 0XF
zelname_gives "lower-case hex"          0 "subtype_hspap" '' -- subtype 0x0f
zelname_gives "plus sign"               0 "ZEL_REQUEST_DEREG_ROLE_CMD" '' -- cmd +5
zelname_gives "leading 0 is decimal"    0 "ZEL_NOTIFY_RAT_CONNECT_STATUS_CMD" '' -- cmd 010 # octal would be 8
zelname_gives "negative value"          0 "ZEL_RET_PARSER_NO_MATCH" '' -- ret -10
zelname_gives "negative hex"            0 "ZEL_RET_ERR_READING_FILE_STAT" '' -- ret -0xB
zelname_gives "text to number"          0 "-11${nl}1" '' -- ret ZEL_RET_ERR_READING_FILE_STAT ZEL_RET_OK
zelname_gives "text with a space"       0 "5${nl}unknown or invalid" '' -- state "unknown or invalid" 5
zelname_gives "mixed values"            0 "rat_wlan${nl}3" '' -- rat 1 rat_none
zelname_gives "value without text"      1 "subtype_wlan_b" "zelname: subtype: no text for value $subtype_gap" -- subtype "$subtype_gap" 20
zelname_gives "text of another kind"    1 "1" "zelname: cmd: no value has the text 'ZEL_RET_OK'" -- cmd ZEL_RET_OK ZEL_REQUEST_INIT_CMD
zelname_gives "prefix of a text"        1 "" "zelname: state: no value has the text 'connect'" -- state connect
zelname_gives "first word of a text"    1 "" "zelname: state: no value has the text 'unknown'" -- state unknown
range() { echo "zelname: $1: $2 is outside the 32-bit signed range"; }
zelname_gives "above int32"             1 "" "$(range cmd 2147483648)" -- cmd 2147483648
zelname_gives "below int32"             1 "" "$(range ret -2147483649)" -- ret -2147483649
zelname_gives "int32 extremes"          1 "" "zelname: cmd: no text for value -2147483648${nl}zelname: cmd: no text for value 2147483647" -- cmd -2147483648 2147483647
zelname_gives "long hex saturates"      1 "" "$(range cmd 0x10000000000000001)" -- cmd 0x10000000000000001
invalid() { echo "zelname: cmd: '$1' is not a valid number"; }
zelname_gives "not valid numbers"       1 "" "$(invalid 0x)${nl}$(invalid 0x-1)${nl}$(invalid 1e3)${nl}$(invalid '6 7')${nl}$(invalid --5)" -- cmd 0x 0x-1 1e3 '6 7' --5
zelname_gives "errors keep going"       1 "ZEL_REQUEST_INIT_CMD${nl}ZEL_REQUEST_VENDOR_CMD" "zelname: cmd: no text for value $cmd_miss" -- cmd 1 "$cmd_miss" 28
zelname_gives "a value is one line"     1 "" "zelname: state: no value has the text 'evil'\$'\\n''zelname: state: forged line'" -- state $'evil\nzelname: state: forged line'
zelname_gives "escape byte quoted"      1 "" "zelname: state: no value has the text ''\$'\\033''[31mred'" -- state $'\e[31mred'
zelname_gives "quote in a value"        1 "" "zelname: state: no value has the text \"it's\"" -- state "it's"

# Blanks around a VALUE and a CR at its end are not part of it (log extracts
# carry them); blanks inside it are.
zelname_gives "blanks and CR around values" 0 "ZEL_REQUEST_BRING_RAT_UP_MSG${nl}ZEL_REQUEST_BRING_RAT_UP_MSG${nl}ZEL_REQUEST_BRING_RAT_UP_MSG${nl}6" '' -- \
  msg ' 6' '6 ' $'\t6\r' $' ZEL_REQUEST_BRING_RAT_UP_MSG \r'
zelname_gives "a text keeps its inner blanks" 1 "5" "zelname: state: no value has the text 'unknown  or invalid'" -- \
  state ' unknown or invalid ' 'unknown  or invalid'
zelname_gives "a blank argument is a VALUE"  1 "" "zelname: state: no value has the text ''" -- state ' '

# Each input rule at both ends and both ways, as an argument and as a line of
# standard input (which is judged as its bytes stream by, so the two can
# drift apart): one row per case.
# both NAME STATUS STDOUT STDERR KIND VALUE
both() {
  local name=$1 want_status=$2 want_out=$3 want_err=$4 kind=$5 value=$6
  zelname_gives "$name (argument)" "$want_status" "$want_out" "$want_err" -- "$kind" -- "$value"
  printf '%s\n' "$value" >"$work/edge"
  stdin=$work/edge zelname_gives "$name (stdin)" "$want_status" "$want_out" "$want_err" -- "$kind"
}
up=ZEL_REQUEST_BRING_RAT_UP_MSG
nan() { echo "zelname: msg: $1 is not a valid number"; }
notext() { echo "zelname: msg: no value has the text $1"; }
both "leading blank"               0 "$up" '' msg ' 6'
both "trailing blank"              0 "$up" '' msg '6 '
both "leading tab"                 0 "$up" '' msg $'\t6'
both "trailing tab"                0 "$up" '' msg $'6\t'
both "trailing CR"                 0 "$up" '' msg $'6\r'
both "trailing CRs and blanks"     0 "$up" '' msg $'6\r \r\t'
both "a leading CR is kept"        1 "" "$(notext "''\$'\\r''6'")" msg $'\r6'
both "an inner CR is kept"         1 "" "$(nan "'6'\$'\\r''7'")" msg $'6\r7'
both "a text, blanks at both ends" 0 "6" '' msg $'\t ZEL_REQUEST_BRING_RAT_UP_MSG \r'
both "plus sign with a number"     0 "$up" '' msg '+6'
both "plus sign without one"       1 "" "$(nan "'+'")" msg '+'
both "plus sign and letters"       1 "" "$(nan "'+abc'")" msg '+abc'
both "minus sign with a number"    1 "" "zelname: msg: no text for value -6" msg '-6'
both "minus sign and letters"      1 "" "$(nan "'-abc'")" msg '-abc'
both "a sign after the blanks"     0 "$up" '' msg ' +6 '
both "a blank after the sign"      1 "" "$(nan "'+ 6'")" msg '+ 6'
both "a multi-byte character at the end" 1 "" "$(notext "'caf'\$'\\303\\251'")" msg $'caf\xc3\xa9'
both "a quote among plain bytes"   1 "" "$(notext '"it'"'"'s"')" msg "it's"

# Options after KIND and between the VALUEs, as getopt permutes them.
zelname_gives "--json after KIND"       0 "$("${zelname[@]}" --json msg 6)" '' -- msg --json 6
zelname_gives "--json after a VALUE"    0 "$("${zelname[@]}" --json msg 6 7)" '' -- msg 6 --json 7
zelname_gives "--list after KIND"       0 "$(grep -P '^rat\t' "$transcription")" '' -- rat --list
zelname_gives "an unknown option after KIND" 2 "" "zelname: unrecognized option '--jsn'${nl}$try" -- msg --jsn 6

# Where a message cuts its input: exactly at the limit nothing is marked; one
# byte more is; a cut right after an escaped byte still closes its quotes.
at_limit=$(printf 'a%.0s' {1..255})          # 'a...a' is 256 bytes
zelname_gives "a text of exactly the shown length" 1 "" "$(notext "'$at_limit'")" -- msg "$at_limit"
zelname_gives "one byte past the shown length" 1 "" "$(notext "'$at_limit...'")" -- msg "${at_limit}b"
digits_at_limit=$(printf '0%.0s' $(seq $((256 - ${#msg_miss}))))$msg_miss
zelname_gives "a number of exactly the shown length" 1 "" "zelname: msg: no text for value $digits_at_limit" -- msg "$digits_at_limit"
zelname_gives "a number past it shows its value" 1 "" "zelname: msg: no text for value 0${digits_at_limit:0:255}... ($msg_miss)" -- msg "0$digits_at_limit"
before_escape=$(printf 'a%.0s' {1..252})
zelname_gives "a cut right after an escape" 1 "" "$(notext "'$before_escape'\$'\\001''...'")" -- msg "$before_escape"$'\x01zz'

# Quoting: each byte class as coreutils shows it, so a fault in one shows.
zelname_gives "quoting byte by byte"    1 "" "zelname: state: no value has the text 'a'\$'\t''b'\$'\r''c'\$'\177''d'\$'\001''e'\$'\303\251'" -- \
  state $'a\tb\rc\x7fd\x01e\xc3\xa9'
# The same quoting as ls itself, on file names made of awkward bytes: each
# byte class alone, first, last and in runs, and the shell's specials beside
# a single quote. Only where ls's own form is not what it gives back as a
# word (a single quote and a last byte that is escaped) does zelname keep to
# the rule; bash reads every quoted form back as the input either way.
if ls --quoting-style=shell-escape-always -d / >/dev/null 2>&1; then
  mkdir "$work/names"
  names=()
  for each in a "it's" "'" "''" "~'" "#'" "a'~" "a'#" 'x"y' 'a$b' 'a\b' 'a!b' 'a*b' 'a=b' 'a b' 'a:b' 'a@b' 'a]b' \
    $'\x01' $'\x01\x02' $'\x7f' $'\xff\xfe' $'bad\xff\xfe' $'\e[31mred' $'a\nb' $'a\tb\rc' $'\a\b\v\f' \
    $'\xc3\xa9t\xc3\xa9' $'it\'s\x01x' $'\t\'b' $'\'\x01a' $'q\'%+,-.:@]_' $'q\'!' $'q\'"' $'q\'$' $'q\'&' \
    $'q\'(' $'q\')' $'q\';' $'q\'<' $'q\'>' $'q\'?' $'q\'[' $'q\'\\' $'q\'^' $'q\'`' $'q\'{' $'q\'|' $'q\'}'; do
    names+=("z$each" "${each}z" "$each")
  done
  agree=0 differ=() unread=() back=
  for name in "${names[@]}"; do
    [[ $name == [0-9+-]* || $name == *[$' \t\r'] || $name == [$' \t']* ]] && continue
    touch -- "$work/names/$name" 2>/dev/null || continue
    want=$(cd "$work/names" && LC_ALL=C ls --quoting-style=shell-escape-always -d -- "$name")
    got=$("${zelname[@]}" state -- "$name" 2>&1)
    got=${got#"zelname: state: no value has the text "}
    eval "back=$got"
    [[ $back == "$name" ]] || unread+=("$got")
    if [[ $got == "$want" ]]; then
      agree=$((agree + 1))
    elif ! [[ $name == *\'* && ${name: -1} == [^[:print:]] ]]; then
      differ+=("$got (ls: $want)")
    fi
  done
  [[ $agree -ge 100 && ${#differ[@]} == 0 ]]
  result "quoting as ls --quoting-style=shell-escape-always ($agree names agree${differ:+; ${#differ[@]} differ: ${differ[*]:0:3}})"
  [[ ${#unread[@]} == 0 ]]
  result "every quoted form reads back as its input${unread:+ (not: ${unread[*]})}"
else
  echo "skip the quoting check against ls: no --quoting-style=shell-escape-always here"
fi
zelname_gives "a lone - is a VALUE"     1 "" "$(echo "zelname: state: '-' is not a valid number")" -- state -
zelname_gives "a second -- is a VALUE"  1 "1" "zelname: state: '--' is not a valid number" -- state -- -- connected
zelname_gives "short options as getopt" 0 "$("${zelname[@]}" --help)" '' -- -hx
zelname_gives "invalid short option first" 2 "" "zelname: invalid option -- 'x'${nl}$try" -- -xh

# A long input is shortened inside its message, which keeps its reason; the
# cut is the same whatever the size of the input.
long_text=$(printf 'a%.0s' {1..1100})
shown_digits=${long_digits:0:256}... shown_text="'${long_text:0:255}...'"
zelname_gives "a long number keeps its reason" 1 "" "zelname: msg: $shown_digits is outside the 32-bit signed range" -- msg "$long_digits"
zeros=$(printf '0%.0s' {1..1100})
zelname_gives "a long miss keeps its reason and its value" 1 "" "zelname: msg: no text for value ${zeros:0:256}... ($msg_miss)" -- msg "${zeros}$msg_miss"
zelname_gives "a long text is cut in its quotes" 1 "" "zelname: msg: no value has the text $shown_text" -- msg "$long_text"
zelname_gives "a long kind keeps the kind list" 2 "" "zelname: unknown kind $shown_text (one of: $kinds)${nl}$try" -- "$long_text" 1

# Usage errors: the reason on one line, then where to look, and status 2.
zelname_gives "no arguments"            2 "" "zelname: missing KIND (one of: $kinds)${nl}$try" --
zelname_gives "unknown long option"     2 "" "zelname: unrecognized option '--lisp'${nl}$try" -- --lisp
zelname_gives "unknown short option"    2 "" "zelname: invalid option -- 'x'${nl}$try" -- -x
zelname_gives "unknown kind"            2 "" "zelname: unknown kind 'MSG' (one of: $kinds)${nl}$try" -- MSG 1
zelname_gives "list unknown kind"       2 "" "zelname: unknown kind 'colour' (one of: $kinds)${nl}$try" -- --list colour
# A kind is its whole name: catches a lookup that takes a prefix or a part.
zelname_gives "a kind with letters more" 2 "" "zelname: unknown kind 'cmdx' (one of: $kinds)${nl}$try" -- cmdx 5
zelname_gives "list a kind with letters more" 2 "" "zelname: unknown kind 'retail' (one of: $kinds)${nl}$try" -- --list retail
zelname_gives "a kind's start"          2 "" "zelname: unknown kind 'cm' (one of: $kinds)${nl}$try" -- cm 5
zelname_gives "list a kind's start"     2 "" "zelname: unknown kind 're' (one of: $kinds)${nl}$try" -- --list re
zelname_gives "an enumeration name is no KIND" 2 "" "zelname: unknown kind 'zel_cmd_enum_type' (one of: $kinds)${nl}$try" -- zel_cmd_enum_type 5
zelname_gives "--only without --annotate" 2 "" "zelname: --only goes with --annotate${nl}$try" -- --only cmd 5
zelname_gives "extra after --list KIND" 2 "" "zelname: extra operand '1' after --list KIND${nl}$try" -- --list rat 1
zelname_gives "extra after --json --list" 2 "" "zelname: extra operand '1' after --list KIND${nl}$try" -- --json --list rat 1
zelname_gives "-- ends the options"     2 "" "zelname: unknown kind '--list' (one of: $kinds)${nl}$try" -- -- --list
zelname_gives "value after --"          1 "" "zelname: state: '-connected' is not a valid number" -- state -- -connected
zelname_gives "version"                 0 "zelname (libzelutils) $version
Copyright (C) 2026 The libzelutils Authors.
License Apache-2.0: Apache License, Version 2.0 <https://www.apache.org/licenses/LICENSE-2.0>.
This is free software: you are free to change and redistribute it.
There is NO WARRANTY, to the extent permitted by law." '' -- --version
zelname_gives "help"                    0 "$("${zelname[@]}" --help)" '' -- --help
[[ $("${zelname[@]}" --help) == Usage:\ zelname* ]]
result "help starts with its usage"
zelname_gives "list one kind"           0 "$(grep -P '^rat\t' "$transcription")" '' -- --list rat
zelname_gives "list all"                0 "$(cat "$transcription")" '' -- --list

# Values from standard input, one per line; blank lines skipped.
stdin=$work/values
zelname_gives "values from stdin"       1 "ZEL_REQUEST_BRING_RAT_UP_MSG${nl}ZEL_NOTIFY_DNS_PRIORITY_CMD${nl}8${nl}ZEL_REQUEST_POST_BQE_RESULTS" \
  "zelname: msg: '0x' is not a valid number" -- msg
# Lines as logs carry them: CRLF, a CR-only line (blank), blanks, a NUL byte
# (the whole line is one VALUE, never its prefix, never dropped), no final newline.
stdin=$work/logs
zelname_gives "stdin as logs carry it"  1 "ZEL_REQUEST_BRING_RAT_UP_MSG${nl}ZEL_NOTIFY_DNS_PRIORITY_CMD${nl}ZEL_REQUEST_BRING_RAT_DOWN_MSG" \
  "zelname: msg: no value has the text ''\$'\\0''abc'${nl}zelname: msg: '6'\$'\\0''junk' is not a valid number${nl}zelname: msg: no value has the text ''\$'\\0'" -- msg
# A line far longer than a read block, with a CR at its end.
stdin=$work/longline
zelname_gives "a line longer than a block" 1 "ZEL_REQUEST_BRING_RAT_UP_MSG" "zelname: msg: $shown_digits is outside the 32-bit signed range" -- msg
# Whatever a line holds, each non-blank line gives one output line or one
# message: NUL bytes, CRLF, blanks, megabyte lines, ill-formed UTF-8, no final
# newline. 12 VALUEs among 14 lines.
"${zelname[@]}" msg <"$work/mixed" >"$work/out" 2>"$work/err"
[[ $? == 1 && $(wc -l <"$work/out") == 5 && $(wc -l <"$work/err") == 7 &&
  $(grep -vc '^zelname: msg: ' "$work/err") == 0 && $(wc -c <"$work/err") -lt 4096 ]]
result "one line or one message per VALUE, whatever the line holds"
stdin=/dev/null
zelname_gives "empty stdin"             0 "" '' -- msg
seq 0 99999 | awk '{ print $1 % 22 + 1 }' >"$work/many"
"${zelname[@]}" msg <"$work/many" >"$work/out" 2>"$work/err"
[[ $? == 0 && $(wc -l <"$work/out") == 100000 && ! -s $work/err &&
  $(sed -n 100000p "$work/out") == ZEL_NOTIFY_INFLIGHT_STATUS_MSG ]] # 99999 % 22 + 1 = 10
result "100000 values streamed from stdin"

# The last line without its newline is a line: a miss there sets status 1.
printf '6\n%s' "$msg_miss" >"$work/unterminated"
stdin=$work/unterminated zelname_gives "a miss on an unterminated last line" 1 "$up" "zelname: msg: no text for value $msg_miss" -- msg
printf '%s\n6' "$msg_miss" >"$work/unterminated"
stdin=$work/unterminated zelname_gives "a hit on an unterminated last line" 1 "$up" "zelname: msg: no text for value $msg_miss" -- msg
stdin=/dev/null

# A read error is named, after what was decoded, and sets status 1.
stdin=/ zelname_gives "a read error with its cause" 1 "" "zelname: read error: Is a directory" -- msg

# Live input: a line's result is out before zelname waits for the next line.
# The writer sends each line only once the one before has its text or its
# message out; a zelname that holds them until a block is full or the input
# ends fails here (after 10 s of waiting for each).
mkfifo "$work/live"
"${zelname[@]}" msg <"$work/live" >"$work/live.out" 2>"$work/live.err" &
live=$!
exec 3>"$work/live"
# wait_for FILE LINES: true once FILE has that many lines, false after 10 s.
wait_for() {
  for _ in $(seq 100); do
    [[ -f $1 && $(wc -l <"$1") -ge $2 ]] && return 0
    sleep 0.1
  done
  return 1
}
early=yes
printf '6\n' >&3
wait_for "$work/live.out" 1 || early=no
printf '%s\n' "$msg_miss" >&3
wait_for "$work/live.err" 1 || early=no
printf '7\n' >&3
exec 3>&-
wait $live
[[ $early == yes && $(head -n 1 "$work/live.out") == "$up" && $(wc -l <"$work/live.out") == 2 &&
  $(cat "$work/live.err") == "zelname: msg: no text for value $msg_miss" ]]
result "live input: each line's result and message out before the next line is read"

# A VALUE whose bytes come in two reads of a pipe: judged from its own bytes,
# not from what the second read put where the first one's were (the writer
# waits, so each printf is a read of its own on an idle machine).
{ printf 'ZEL_RE'; sleep 0.3; printf 'T_OK\nbogus'; sleep 0.3; printf 'text\n12'; sleep 0.3; printf '34567\n'; } |
  "${zelname[@]}" ret >"$work/out" 2>"$work/err"
[[ $? == 1 && $(cat "$work/out") == 1 &&
  $(cat "$work/err") == "zelname: ret: no value has the text 'bogustext'${nl}zelname: ret: no text for value 1234567" ]]
result "a text VALUE and misses split across two reads"

# A short write is retried, and the error that ends it named: with a file
# size limit (SIGXFSZ ignored), the file keeps exactly the limit's bytes.
(
  trap '' XFSZ
  ulimit -f 2
  "${zelname[@]}" --list >"$work/limited" 2>"$work/err"
  echo $? >"$work/status"
)
[[ $(cat "$work/status") == 1 && $(wc -c <"$work/limited") == 2048 &&
  $(cat "$work/err") == "zelname: write error: File too large" ]]
result "short write retried, then its error named (file size limit)"
cmp -s "$work/limited" <("${zelname[@]}" --list | head -c 2048)
result "short write: what was written is the output's start"

# Messages to their own file: every one of them, in order, whatever their
# number; to the same file as the texts: each in its place among them.
seq 1 28 | sed "s/\$/\\n$cmd_miss/" >"$work/misses"
"${zelname[@]}" cmd <"$work/misses" >"$work/out" 2>"$work/err"
[[ $(wc -l <"$work/err") == 28 && $(sort -u "$work/err") == "zelname: cmd: no text for value $cmd_miss" &&
  $(wc -l <"$work/out") == 28 ]]
result "every message in its own file"
"${zelname[@]}" cmd <"$work/misses" >"$work/both" 2>&1
[[ $(sed -n 2p "$work/both") == "zelname: cmd: no text for value $cmd_miss" && $(wc -l <"$work/both") == 56 &&
  $(grep -v '^zelname' "$work/both") == $(cat "$work/out") ]]
result "stdin: messages in their place among the texts in one file"

# stdout and stderr into one file keep the order of the values.
"${zelname[@]}" cmd 1 "$cmd_miss" 28 >"$work/both" 2>&1
[[ $(cat "$work/both") == "ZEL_REQUEST_INIT_CMD${nl}zelname: cmd: no text for value $cmd_miss${nl}ZEL_REQUEST_VENDOR_CMD" ]]
result "one stream keeps the order"

# --annotate's FILEs: read in order, each a stream of its own, - as standard
# input; one that cannot be read is named and the rest still read. Run in a
# folder of its own, which also holds files named like KEYs.
files=$work/files
mkdir -p "$files/dir"
printf 'cmd=5\n' >"$files/a.log"
printf 'rat=1\n' >"$files/b.log"
printf 'msg=6\n' >"$files/stdin"
printf 'x cmd' >"$files/key_cut"      # a KEY cut by the file's end ...
printf '=5\n' >"$files/key_rest"      # ... and its = and NUMBER in the next
printf 'cmd=5' >"$files/number_cut"   # a NUMBER cut by the file's end ...
printf '0\n' >"$files/number_rest"    # ... and its other digit (50 has no text)
printf 'state=2\n' >"$files/cmd"      # named like a KIND
printf 'ret=1\n' >"$files/a=b.log"    # with an =, not KEY=KIND
printf 'ret=-1\n' >"$files/x=cmd"     # named like KEY=KIND
cmd5=cmd=5\(ZEL_REQUEST_DEREG_ROLE_CMD\) rat1=rat=1\(rat_wlan\) msg6=msg=6\(ZEL_REQUEST_BRING_RAT_UP_MSG\)
[[ $("${zelname[@]}" --annotate <<<'cmd=50') == 'cmd=50' ]] || fail "the fixture: cmd=50 has a text"
# NAME | OPERANDS (words) | STATUS | STDOUT | STDERR; stdin is $files/stdin.
file_cases=(
  "one FILE|a.log|0|$cmd5|"
  "FILEs in their order|b.log a.log|0|$rat1${nl}$cmd5|"
  "- among FILEs is standard input, in its place|a.log - b.log|0|$cmd5${nl}$msg6${nl}$rat1|"
  "no FILE: standard input|cmd|0|$msg6|"
  "KEYs before and after the FILEs|request=cmd a.log tech=rat b.log|0|$cmd5${nl}$rat1|"
  "a missing FILE among good ones|a.log nosuch.log b.log|1|$cmd5${nl}$rat1|zelname: nosuch.log: No such file or directory"
  "a folder among FILEs|dir a.log|1|$cmd5|zelname: dir: Is a directory"
  "two missing FILEs, a message each|nosuch1 a.log nosuch2|1|$cmd5|zelname: nosuch1: No such file or directory${nl}zelname: nosuch2: No such file or directory"
  "a KEY does not run from one FILE into the next|key_cut key_rest|0|x cmd=5|"
  "a NUMBER does not run from one FILE into the next|number_cut number_rest|0|${cmd5}0|"
  "a FILE named like a KIND, as ./NAME|./cmd|0|state=2(suspended)|"
  "a KIND is a KEY, even with a FILE of its name|cmd|0|$msg6|"
  "a FILE with an = that is not KEY=KIND|a=b.log|0|ret=1(ZEL_RET_OK)|"
  "KEY=KIND is a KEY, even with a FILE of its name|x=cmd|0|$msg6|"
  "a FILE named like KEY=KIND, as ./NAME|./x=cmd|0|ret=-1(ZEL_RET_ERROR)|"
  "--only with KEYs and FILEs|--only rat a.log b.log|0|cmd=5${nl}$rat1|"
  "-- ends the options before a FILE|-- a.log|0|$cmd5|"
  "a FILE whose name needs quotes is named in them|a.log no=such.log|1|$cmd5|zelname: 'no=such.log': No such file or directory"
  "a FILE whose name is - after ./ is a file|./-|1||zelname: ./-: No such file or directory"
)
cd "$files" || die "cd $files"
for each in "${file_cases[@]}"; do
  IFS='|' read -r name operands want_status want_out want_err <<<"${each//$nl/$'\x01'}"
  want_out=${want_out//$'\x01'/$nl} want_err=${want_err//$'\x01'/$nl}
  # shellcheck disable=SC2086 # the words of operands
  stdin=$files/stdin zelname_gives "--annotate: $name" "$want_status" "$want_out" "$want_err" -- --annotate $operands
done
cd - >/dev/null || die "cd back"
# Each rule that tells a KEY from a FILE, at its edges and from both sides:
# every FILE here exists and holds msg=6, standard input holds cmd=5, so the
# output says which one an operand was read as. The KEY's bound is 64 bytes
# (--help's "1 to 64").
key64=$(printf 'k%.0s' {1..64})
operands=$work/operands
mkdir -p "$operands/a"
# OPERAND | file, key, or the usage error's first line | the fault it shows
operand_cases=(
  "cmd|key|a KIND read as a FILE"
  "zel_cmd_enum_type|key|an enumeration name read as a FILE"
  "CMD|file|a KIND taken in any case"
  "cmdx|file|a KIND's start taken for it"
  "cm|file|a prefix of a KIND taken for it"
  "x=cmd|key|KEY=KIND read as a FILE"
  "cmd=|file|an empty WORD after KEY= taken for a KIND"
  "=|file|a lone = taken for KEY=WORD"
  "=x|file|an empty KEY before =WORD taken for KEY=WORD"
  "=cmd|zelname: invalid key '' in '=cmd' (1 to 64 ASCII letters, digits or _)|=KIND read as a FILE, or its empty KEY taken"
  "x=CMD|zelname: unknown kind 'CMD' in 'x=CMD' (one of: $kinds); a FILE of that name is given as './x=CMD'|KEY=WORD of word bytes read as a FILE"
  "x=cmd=|file|a WORD with an = taken for a KIND"
  "x.y=word|file|KEY=WORD with a KEY of other bytes taken for a KEY"
  "x=wo.rd|file|KEY=WORD with a WORD of other bytes taken for a KEY"
  "$key64=cmd|key|a KEY of 64 bytes refused"
  "${key64}k=cmd|zelname: invalid key '${key64}k' in '${key64}k=cmd' (1 to 64 ASCII letters, digits or _)|a KEY of 65 bytes taken"
  "$key64=word|zelname: unknown kind 'word' in '$key64=word' (one of: $kinds); a FILE of that name is given as './$key64=word'|KEY=WORD of 64 bytes read as a FILE"
  "${key64}k=word|file|KEY=WORD of 65 bytes, no KEY, refused rather than read"
  "a/cmd|file|an operand with a / taken for a KEY"
  "./x=word|file|./KEY=WORD taken for a KEY"
)
for each in "${operand_cases[@]}"; do
  IFS='|' read -r operand want why <<<"$each"
  shown=$operand
  ((${#operand} <= 40)) || shown="${operand:0:8}...(${#operand} bytes)"
  printf 'msg=6\n' >"$operands/$operand"
  (cd "$operands" && printf 'cmd=5\n' | "${zelname[@]}" --annotate "$operand" >"$work/out" 2>"$work/err")
  status=$?
  case $want in
    file) [[ $status == 0 && $(cat "$work/out") == "$msg6" && ! -s $work/err ]] ;;
    key) [[ $status == 0 && $(cat "$work/out") == "$cmd5" && ! -s $work/err ]] ;;
    *) [[ $status == 2 && ! -s $work/out && $(head -n 1 "$work/err") == "$want" ]] ;;
  esac
  result "--annotate operand '$shown': ${want:0:60} (else: $why)"
done

# The unknown KIND of a KEY=WORD is a usage error that says how to give such
# a FILE.
zelname_gives "--annotate: KEY=WORD with no such KIND" 2 "" "zelname: unknown kind 'cmnd' in 'request=cmnd' (one of: $kinds); a FILE of that name is given as './request=cmnd'$nl$try" -- --annotate request=cmnd
# Each FILE live: the first one's lines are out while zelname waits for the
# second, a FIFO that gets its writer only once they are.
mkfifo "$files/fifo"
"${zelname[@]}" --annotate "$files/a.log" "$files/fifo" >"$work/live.out" 2>&1 &
live=$!
early=yes
wait_for "$work/live.out" 1 || early=no
exec 3>"$files/fifo"
printf 'rat=1\n' >&3
wait_for "$work/live.out" 2 || early=no
exec 3>&-
wait $live
[[ $? == 0 && $early == yes && $(cat "$work/live.out") == "$cmd5${nl}$rat1" ]]
result "--annotate: each FILE's lines out as they come"

# --match=ERE and --match ERE: the lines whose start one of them matches are
# annotated, the others pass as they came. The limit is --help's.
limit=$("${zelname[@]}" --help | tr '\n' ' ' | grep -oE 'first [0-9]+ +bytes' | grep -oE '[0-9]+')
[[ -n $limit && $limit -ge 4096 ]] || fail "--help gives --match's limit, at least 4096 bytes: '$limit'"
printf '%s\n' '12-23 22:29:12.345  1234  5678 I ZelService: handle cmd=5 ret=1' \
  '12-23 22:29:12.346  1234  5679 I WifiStateMachine: state=2 ret=1' \
  '12-23 22:29:12.347  1234  5678 D ZelService: rat=1' >"$work/logcat"
zel1='12-23 22:29:12.345  1234  5678 I ZelService: handle cmd=5(ZEL_REQUEST_DEREG_ROLE_CMD) ret=1(ZEL_RET_OK)'
wifi='12-23 22:29:12.346  1234  5679 I WifiStateMachine: state=2 ret=1'
wifi_annotated='12-23 22:29:12.346  1234  5679 I WifiStateMachine: state=2(suspended) ret=1(ZEL_RET_OK)'
zel3='12-23 22:29:12.347  1234  5678 D ZelService: rat=1(rat_wlan)'
pad=$(head -c $((limit - 12)) /dev/zero | tr '\0' .)
stdin=$work/logcat
zelname_gives "--match: one ERE chooses the lines" 0 "$zel1$nl$wifi$nl$zel3" '' -- --annotate --match=' ZelService: '
zelname_gives "--match ERE, as two words" 0 "$zel1$nl$wifi$nl$zel3" '' -- --annotate --match ' ZelService: '
zelname_gives "--match: several, any one chooses" 0 "$zel1$nl$wifi_annotated$nl$zel3" '' -- --annotate --match='I ZelService' --match ' (Wifi|Zel)[A-Za-z]*: ' --match=nothing
zelname_gives "--match: none matching, the log unchanged" 0 "$(cat "$work/logcat")" '' -- --annotate --match='^nothing$'
zelname_gives "--match: an ERE, not a BRE (+ and | are operators)" 0 "$zel1$nl$wifi$nl$zel3" '' -- --annotate --match='Zel(Service)+: |^$'
zelname_gives "--match: applies to FILEs" 0 "$zel1$nl$wifi$nl$zel3$nl$zel1$nl$wifi$nl$zel3" '' -- --annotate --match=ZelService "$work/logcat" - 
# The ERE sees the first $limit bytes: a tag ending at the limit counts,
# one a byte further does not; a long line chosen by its start is annotated
# to its end.
printf '%s ZelService: cmd=5\n' "$pad" "x$pad" >"$work/long"
{ head -c 5000000 /dev/zero | tr '\0' x; echo; } | sed 's/^/ZelService: /; s/$/ cmd=5/' >>"$work/long"
stdin=$work/long
"${zelname[@]}" --annotate --match=' ZelService:' <"$stdin" >"$work/out" 2>"$work/err"
[[ $? == 0 && ! -s $work/err && $(sed -n 1p "$work/out") == "$pad ZelService: $cmd5" &&
  $(sed -n 2p "$work/out") == "x$pad ZelService: cmd=5" && $(wc -l <"$work/out") == 3 ]]
result "--match: the first $limit bytes of a line are matched, not one more"
"${zelname[@]}" --annotate --match='^ZelService:' <"$stdin" >"$work/out" 2>"$work/err"
[[ $? == 0 && $(sed -n 3p "$work/out" | wc -c) == $((5000000 + 12 + ${#cmd5} + 2)) &&
  $(sed -n 3p "$work/out" | tail -c $((${#cmd5} + 1))) == "$cmd5" ]]
result "--match: a line of 5 MB chosen by its start, annotated to its end"
# Lines never join across FILEs: the start of one in the first file and
# its tag in the second are two lines, neither with the tag.
printf 'I ZelSer' >"$files/tag_cut"
printf 'vice: cmd=5\n' >"$files/tag_rest"
stdin=/dev/null zelname_gives "--match: a line does not run from one FILE into the next" 0 "I ZelService: cmd=5" '' -- \
  --annotate --match='ZelService' "$files/tag_cut" "$files/tag_rest"
# Live: each chosen line, and each other line, out before the next comes.
rm -f "$work/live"
mkfifo "$work/live"
"${zelname[@]}" --annotate --match=Zel <"$work/live" >"$work/live.out" 2>&1 &
live=$!
exec 3>"$work/live"
early=yes
printf 'Zel cmd=5\n' >&3
wait_for "$work/live.out" 1 || early=no
printf 'Wifi cmd=5\n' >&3
wait_for "$work/live.out" 2 || early=no
exec 3>&-
wait $live
[[ $? == 0 && $early == yes && $(cat "$work/live.out") == "Zel $cmd5${nl}Wifi cmd=5" ]]
result "--match: each line out as it comes"
stdin=/dev/null
# Usage errors: an invalid ERE is named (the reason is the C library's).
"${zelname[@]}" --annotate --match='(' --match=ok </dev/null >"$work/out" 2>"$work/err"
[[ $? == 2 && ! -s $work/out && $(sed -n 1p "$work/err") == "zelname: invalid --match ERE '(': "?* &&
  $(sed -n 2p "$work/err") == "$try" && $(wc -l <"$work/err") == 2 ]]
result "--match: an invalid ERE is a usage error naming it ($(head -n 1 "$work/err"))"
"${zelname[@]}" --annotate --match=ok --match='a{1' </dev/null >"$work/out" 2>"$work/err"
[[ $? == 2 && $(sed -n 1p "$work/err") == "zelname: invalid --match ERE 'a{1': "?* ]]
result "--match: the invalid one of several is named"
# --match reads characters by the locale, as grep -E does: in UTF-8, .{3}
# is three characters of ééé; in C, three bytes. The copy stays byte for
# byte whatever the locale (an invalid byte, a NUL), and only --match's
# lines change.
printf '\xc3\xa9\xc3\xa9\xc3\xa9 cmd=5\n\xff\xc3 cmd=5 \xe9\0x\n' >"$work/utf8"
stdin=$work/utf8
utf8_annotated=$(printf '\xc3\xa9\xc3\xa9\xc3\xa9 cmd=5(ZEL_REQUEST_DEREG_ROLE_CMD)\n\xff\xc3 cmd=5 \xe9\0x' | tr '\0' '@')
utf8_plain=$(tr '\0' '@' <"$work/utf8")
utf8_both=$(printf '\xc3\xa9\xc3\xa9\xc3\xa9 cmd=5(ZEL_REQUEST_DEREG_ROLE_CMD)\n\xff\xc3 cmd=5(ZEL_REQUEST_DEREG_ROLE_CMD) \xe9\0x' | tr '\0' '@')
# LOCALE | ERE | WANT (NUL as @) | what a fault shows
locale_cases=(
  "C.UTF-8|^.{3} cmd|$utf8_annotated|the EREs read bytes in a UTF-8 locale"
  "C|^.{3} cmd|$utf8_plain|the EREs read characters in the C locale"
  "C|^.{6} cmd|$utf8_annotated|the C locale's bytes not counted as bytes"
  "C.UTF-8|^[[:alpha:]]+ |$utf8_annotated|the classes not the locale's"
  "C.UTF-8|cmd|$utf8_both|a line with invalid UTF-8 not copied or not matched"
)
# The host's locale files are in its own byte order, which a binary of the
# other order (s390x under qemu-user) cannot read: setlocale fails there
# and every case would see bytes. Such a binary gets a C.UTF-8 of its order,
# made by localedef, through LOCPATH.
byte_order() { od -An -tu1 -j5 -N1 "$1" | tr -d ' '; } # ELF's EI_DATA: 1 LSB, 2 MSB
locale_env=()
target_order=$(byte_order "${zelname[-1]}") host_order=$(byte_order "$(command -v od)")
if [[ $target_order != "$host_order" ]]; then
  order=--little-endian
  [[ $target_order == 2 ]] && order=--big-endian
  mkdir -p "$work/locale"
  localedef "$order" -i C -f UTF-8 "$work/locale/C.UTF-8" >"$work/localedef" 2>&1 ||
    fail "localedef $order could not make C.UTF-8 for the binary's byte order: $(tail -n 1 "$work/localedef")"
  locale_env=("LOCPATH=$work/locale")
fi
if locale -a 2>/dev/null | grep -qixE 'C\.utf-?8'; then
  for each in "${locale_cases[@]}"; do
    IFS='|' read -r locale pattern want why <<<"${each//$nl/$'\x01'}"
    want=${want//$'\x01'/$nl}
    got=$(env "${locale_env[@]}" LC_ALL="$locale" "${zelname[@]}" --annotate --match="$pattern" <"$stdin" | tr '\0' '@')
    [[ $got == "$want" ]]
    result "--match in LC_ALL=$locale: '$pattern'${why:+ (else: $why)}"
  done
else
  fail "no C.UTF-8 locale for --match's locale cases"
fi
stdin=/dev/null
zelname_gives "--match without --annotate" 2 "" "zelname: --match goes with --annotate$nl$try" -- --match=x cmd 5
zelname_gives "--match without its ERE" 2 "" "zelname: option '--match' requires an argument$nl$try" -- --annotate --match

# Long options by a unique prefix, as getopt_long takes them; each option
# of --help's Options: block, each of its prefixes. A prefix of one option is
# that option, as the error for a wrong argument names it ("--li=x": option
# '--list' doesn't allow an argument; "--ma" at the end: option '--match'
# requires an argument); a prefix of several is ambiguous, naming them.
mapfile -t long_options < <("${zelname[@]}" --help | sed -n '/^Options:$/,/^$/p' |
  sed -nE 's/^ +(-[[:alnum:]], )?--([[:alnum:]-]+)(\[?=)?.*/\2 \3/p')
((${#long_options[@]} >= 7)) || fail "--help's Options: block: ${long_options[*]}"
prefix_faults=()
for each in "${long_options[@]}"; do
  name=${each% *} argument=${each#* }
  for ((length = 1; length <= ${#name}; ++length)); do
    prefix=${name:0:length} sharing=()
    for other in "${long_options[@]}"; do
      [[ ${other% *} == "$prefix"* ]] && sharing+=("${other% *}")
    done
    if ((${#sharing[@]} > 1)) && [[ $prefix != "$name" ]]; then
      "${zelname[@]}" "--$prefix" </dev/null >/dev/null 2>"$work/err"
      status=$? message=$(head -n 1 "$work/err")
      named=yes
      for other in "${sharing[@]}"; do [[ $message == *" '--$other'"* ]] || named=no; done
      [[ $status == 2 && $message == "zelname: option '--$prefix' is ambiguous; possibilities:"* && $named == yes ]] ||
        prefix_faults+=("--$prefix: $message")
      continue
    fi
    case $argument in
      '') args=("--$prefix=x") want="zelname: option '--$name' doesn't allow an argument" ;;
      =) args=(--annotate "--$prefix") want="zelname: option '--$name' requires an argument" ;;
      *) continue ;; # an optional argument: nothing to tell it by here
    esac
    "${zelname[@]}" "${args[@]}" </dev/null >/dev/null 2>"$work/err"
    status=$? message=$(head -n 1 "$work/err")
    [[ $status == 2 && $message == "$want" ]] || prefix_faults+=("${args[*]}: $message")
  done
done
[[ ${#prefix_faults[@]} == 0 ]]
result "each prefix of the ${#long_options[@]} long options taken or ambiguous${prefix_faults:+: ${prefix_faults[*]}}"
# What a prefix does is what its option does.
stdin=$work/values
zelname_gives "--js is --json"          1 "$("${zelname[@]}" --json msg <"$stdin")" '' -- --js msg
zelname_gives "--l is --list"           0 "$("${zelname[@]}" --list rat)" '' -- --l rat
printf 'cmd=5 rat=1\nmsg=6\n' >"$work/prefixed"
stdin=$work/prefixed
zelname_gives "--ann --on --mat ERE is --annotate --only --match ERE" 0 "cmd=5(ZEL_REQUEST_DEREG_ROLE_CMD) rat=1${nl}msg=6" '' -- \
  --ann --on cmd --mat 'rat'
zelname_gives "--ann --mat=ERE"         0 "cmd=5 rat=1${nl}msg=6(ZEL_REQUEST_BRING_RAT_UP_MSG)" '' -- --ann --mat=msg
stdin=/dev/null
zelname_gives "--ver is --version"      0 "$("${zelname[@]}" --version)" '' -- --ver
zelname_gives "a name and more is no prefix" 2 "" "zelname: unrecognized option '--jsonl'${nl}$try" -- --jsonl msg 6
zelname_gives "a prefix in other case is none" 2 "" "zelname: unrecognized option '--JS'${nl}$try" -- --JS msg 6
zelname_gives "--help=x is an error"    2 "" "zelname: option '--help' doesn't allow an argument${nl}$try" -- --help=x

# A FILE, or standard input, that is the regular file standard output
# appends to, is refused as cat refuses it, so that a log copied onto its
# own end cannot grow without end; the others are still read. Each case
# runs under a size limit and a timeout, so a missing check fails rather
# than filling the disk or hanging. Harmless: the output truncated by >
# first, an empty input, another file, /dev/null, a pipe.
own=$work/own
mkdir -p "$own"
# CASE | COMMAND (run in $own with the files fresh) | STATUS | STDERR |
# FILE:CONTENT, the file the command writes to as it must be after it
own_cases=(
  "a FILE that is the output|zelname --annotate big.log >>big.log|1|zelname: big.log: input file is output file|big.log:cmd=5"
  "the others still read, in order|zelname --annotate a.log big.log b.log >>big.log|1|zelname: big.log: input file is output file|big.log:cmd=5${nl}$cmd5${nl}$rat1"
  "standard input that is the output|zelname --annotate <big.log >>big.log|1|zelname: -: input file is output file|big.log:cmd=5"
  "- that is the output|zelname --annotate a.log - <big.log >>big.log|1|zelname: -: input file is output file|big.log:cmd=5${nl}$cmd5"
  "--json: a FILE that is the output|zelname --annotate --json big.log >>big.log|1|zelname: big.log: input file is output file|big.log:cmd=5"
  "--match: a FILE that is the output|zelname --annotate --match=cmd big.log >>big.log|1|zelname: big.log: input file is output file|big.log:cmd=5"
  "another name of the output file|zelname --annotate link.log >>big.log|1|zelname: link.log: input file is output file|big.log:cmd=5"
  "VALUEs from the output file|zelname msg <values.txt >>values.txt|1|zelname: -: input file is output file|values.txt:6"
  "read and written on one descriptor|zelname --annotate <>big.log >&0|1|zelname: -: input file is output file|big.log:cmd=5"
  "the output emptied by > first|zelname --annotate big.log >big.log|0||big.log:"
  "an empty FILE appended to itself|zelname --annotate empty.log >>empty.log|0||empty.log:"
  "another file|zelname --annotate big.log >>a.log|0||a.log:cmd=5${nl}$cmd5"
  "/dev/null|zelname --annotate big.log >/dev/null|0||big.log:cmd=5"
  "a pipe|zelname --annotate big.log > >(cat >/dev/null)|0||big.log:cmd=5"
  "VALUEs from another file|zelname msg <values.txt >>a.log|0||a.log:cmd=5${nl}ZEL_REQUEST_BRING_RAT_UP_MSG"
)
for each in "${own_cases[@]}"; do
  IFS='|' read -r name command want_status want_err want_file <<<"${each//$nl/$'\x01'}"
  want_file=${want_file//$'\x01'/$nl}
  written=${want_file%%:*} want_file=${want_file#*:}
  rm -f "$own"/*
  printf 'cmd=5\n' >"$own/big.log"
  ln "$own/big.log" "$own/link.log"
  cp "$files/a.log" "$files/b.log" "$own/"
  : >"$own/empty.log"
  printf '6\n' >"$own/values.txt"
  (
    cd "$own" || exit 99
    zelname() { timeout -s KILL 20 "${zelname[@]}" "$@"; }
    ulimit -f 1024
    # shellcheck disable=SC2294 # the command line is the case's own
    eval "$command"
  ) 2>"$work/err"
  status=$?
  got_file=$(cat "$own/$written")
  if [[ $status == "$want_status" && $(cat "$work/err") == "$want_err" && $got_file == "$want_file" ]]; then
    ok "its own output: $name"
  else
    fail "its own output: $name: status $status (want $want_status); stderr: $(head -c 300 "$work/err")"
    echo "  $written: $(head -c 300 <<<"$got_file")"
    echo "  want:     $want_file"
  fi
done

# Write errors name their cause; a broken pipe ends the run as in coreutils.
if [[ -w /dev/full ]]; then
  "${zelname[@]}" --list >/dev/full 2>"$work/err"
  [[ $? == 1 && $(cat "$work/err") == "zelname: write error: No space left on device" ]]
  result "write error with its cause"
fi
yes 6 | head -n 200000 | "${zelname[@]}" msg 2>"$work/err" | head -n 1 >/dev/null
[[ ${PIPESTATUS[2]} == 141 && ! -s $work/err ]]
result "broken pipe: ended by SIGPIPE, no message"
(
  trap '' PIPE
  yes 6 2>/dev/null | head -n 200000 2>/dev/null | "${zelname[@]}" msg 2>"$work/err" | head -n 1 >/dev/null
  [[ ${PIPESTATUS[2]} == 1 && $(cat "$work/err") == "zelname: write error: Broken pipe" ]]
)
result "broken pipe with SIGPIPE ignored: the cause, status 1"

finish
