#!/usr/bin/env bash
# zelname's outputs and exit codes. Usage: zelname_test.sh TRANSCRIPTION ZELNAME [EMULATOR...]
set -u
transcription=$1
shift
zelname=("$@")
failures=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# check NAME STATUS STDOUT STDERR_PATTERN -- ARGS...   (an empty pattern: no stderr at all)
check() {
  local name=$1 want_status=$2 want_out=$3 want_err=$4
  shift 5
  "${zelname[@]}" "$@" >"$work/out" 2>"$work/err"
  local status=$?
  local out err
  out=$(cat "$work/out")
  err=$(cat "$work/err")
  local err_ok=1
  if [[ -z $want_err ]]; then
    [[ -z $err ]] || err_ok=0
  else
    grep -qE -- "$want_err" <<<"$err" || err_ok=0
  fi
  if [[ $status != "$want_status" || $out != "$want_out" || $err_ok == 0 ]]; then
    echo "FAIL $name: status $status (want $want_status)"
    echo "  stdout: $out"
    echo "  want:   $want_out"
    echo "  stderr: $err"
    echo "  want /$want_err/"
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}

nl=$'\n'
check "number to text"          0 "ZEL_REQUEST_BRING_RAT_UP_MSG" '' -- msg 6
check "hex value"               0 "ZEL_NOTIFY_DNS_PRIORITY_CMD" '' -- msg 0x13
check "upper-case hex"          0 "subtype_wlan_b" '' -- subtype 0X14
check "lower-case hex"          0 "subtype_hspap" '' -- subtype 0x0f
check "negative value"          0 "ZEL_RET_PARSER_NO_MATCH" '' -- ret -10
check "negative hex"            0 "ZEL_RET_ERR_READING_FILE_STAT" '' -- ret -0xB
check "text to number"          0 "-11${nl}1" '' -- ret ZEL_RET_ERR_READING_FILE_STAT ZEL_RET_OK
check "text with a space"       0 "5${nl}unknown or invalid" '' -- state "unknown or invalid" 5
check "mixed values"            0 "rat_wlan${nl}3" '' -- rat 1 rat_none
check "value without text"      1 "subtype_wlan_b" 'subtype.*16' -- subtype 16 20
check "unknown text"            1 "1" 'cmd.*ZEL_RET_OK' -- cmd ZEL_RET_OK ZEL_REQUEST_INIT_CMD
check "above int32"             1 "" 'cmd.*2147483648' -- cmd 2147483648
check "below int32"             1 "" 'ret.*-2147483649' -- ret -2147483649
check "int32 extremes"          1 "" 'cmd.*-2147483648' -- cmd -2147483648 2147483647
check "huge hex"                1 "" 'cmd.*0x1FFFFFFFFFFFFFFFF' -- cmd 0x1FFFFFFFFFFFFFFFF
check "bare 0x is a text"       1 "" 'no value' -- cmd 0x
check "errors keep going"       1 "ZEL_REQUEST_INIT_CMD${nl}ZEL_REQUEST_VENDOR_CMD" '29' -- cmd 1 29 28
check "unknown kind"            2 "" 'usage' -- colour 1
check "kind without values"     2 "" 'usage' -- cmd
check "no arguments"            2 "" 'usage' --
check "list unknown kind"       2 "" 'usage' -- --list colour
check "help"                    0 "$("${zelname[@]}" --help)" '' -- --help
check "list one kind"           0 "$(grep -P '^rat\t' "$transcription")" '' -- --list rat
check "list all"                0 "$(cat "$transcription")" '' -- --list
[[ $("${zelname[@]}" --help) == usage:* ]] || { echo "FAIL help text"; failures=$((failures + 1)); }

if [[ -w /dev/full ]]; then
  "${zelname[@]}" --list >/dev/full 2>"$work/err"
  status=$?
  if [[ $status == 0 ]]; then
    echo "FAIL a write error passed as success"
    failures=$((failures + 1))
  else
    echo "ok   write error reported ($status)"
  fi
fi

echo "$failures failed"
[[ $failures == 0 ]]
