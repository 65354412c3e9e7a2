#!/usr/bin/env bash
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# zelname against a system that cuts its writes and fails its reads, through
# short_io.c (LD_PRELOAD): every write() to standard output and standard
# error takes at most a few bytes, or fails with EINTR or EAGAIN now and
# then. In every mode (VALUEs as arguments and from standard input, --json,
# --list, --annotate, both streams to one file) the output, the messages and
# the status are those of a run without it, byte for byte, while its reads
# of standard input are cut, interrupted and refused the same way; a
# zelname that repeats a block's start after a short write, drops its rest,
# gives up on EAGAIN or loses a line cut across reads differs here. Then the errors: standard output failing (a full
# device, a closed pipe with SIGPIPE ignored) lets every message already due
# out first, then the write error, status 1; a read error after "5\n1" gives
# the text of 5 and none of 1, in every mode.
# Usage: zelname_short_io_test.sh CC TRANSCRIPTION ZELNAME
#   CC compiles C (a C++ driver with -x c is enough); not under an emulator.
# Needs: bash
set -u
(($# == 3)) || { echo "usage: $0 CC TRANSCRIPTION ZELNAME"; exit 2; }
cc=$1 transcription=$2 zelname=$3
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/../lib.sh"
work=
scratch_dir work
shim=$work/short_io.so
"$cc" -x c -std=c99 -O1 -shared -fPIC -o "$shim" "$(dirname "$0")/short_io.c" -ldl ||
  die "short_io.c does not build with $cc"

text_of() { awk -F'\t' -v kind="$1" -v value="$2" '$1 == kind && $2 == value { print $3 }' "$transcription"; }
cmd_miss=$(bash "$(dirname "$0")/miss_value.sh" "$transcription" cmd) || die "miss_value.sh"
text1=$(text_of cmd 1) text5=$(text_of cmd 5)
[[ -n $text1 && -n $text5 ]] || die "no texts for cmd 1 and 5 in $transcription"

# Inputs that fill several of zelname's 256 KiB blocks, so that block ends,
# a line's end and a write's end fall everywhere; misses among the hits give
# standard error lines of its own.
for ((i = 0; i < 3000; ++i)); do
  printf '1\n5\n%s\n \n0x2\nZEL_REQUEST_INIT_CMD\r\nbogus\n' "$cmd_miss"
done >"$work/values.small"
for _ in {1..10}; do cat "$work/values.small"; done >"$work/values"
for ((i = 0; i < 2000; ++i)); do
  printf 'cmd=1 rat=1 ret=7 "cmd": 5 msg=%s text\n' "$i"
done >"$work/log.small"
for _ in {1..10}; do cat "$work/log.small"; done >"$work/log"

# run NAME STDIN ARGS...: the files NAME.out, NAME.err and NAME.status, and
# with SHIM=1 in the environment the same through short_io.so (NAME.log).
run() {
  local name=$1 input=$2
  shift 2
  if [[ ${SHIM:-} == 1 ]]; then
    LD_PRELOAD=$shim SHORT_IO_LOG=$work/$name.log "$zelname" "$@" <"$input" >"$work/$name.out" 2>"$work/$name.err"
  else
    "$zelname" "$@" <"$input" >"$work/$name.out" 2>"$work/$name.err"
  fi
  echo $? >"$work/$name.status"
}
# cut_run NAME STDIN ARGS...: run, through the library, then against a run
# without it.
cut_run() {
  local name=$1 input=$2
  run "$name.plain" "${@:2}"
  SHIM=1 run "$name.cut" "${@:2}"
  local what shown
  for what in out err status; do
    case $what in
      out) shown="standard output" ;; err) shown="standard error" ;; *) shown="exit status" ;;
    esac
    if cmp -s "$work/$name.plain.$what" "$work/$name.cut.$what"; then
      ok "$name: $shown as without the cuts"
    else
      fail "$name: $shown differs once reads and writes are cut"
      file_diff "$work/$name.plain.$what" "$work/$name.cut.$what"
    fi
  done
  # The library was there and cut: writes shortened, interrupted and
  # refused (EAGAIN) in this very run, and so were the reads of its input.
  local wanted=(shortened interrupted again) event count missed=""
  [[ -s $input ]] && wanted+=(read_shortened read_interrupted read_again)
  for event in "${wanted[@]}"; do
    count=$(sed -n "s/^$event //p" "$work/$name.cut.log" 2>/dev/null)
    [[ ${count:-0} -gt 0 ]] || missed+=" $event"
  done
  if [[ -z $missed ]]; then
    ok "$name: ${wanted[*]}: each happened"
  else
    fail "$name: short_io.so did not cut this run as it should:$missed never happened"
  fi
}
: >"$work/empty"
cut_run arguments "$work/empty" cmd 1 5 "$cmd_miss" 0x2 ZEL_REQUEST_INIT_CMD bogus 1
cut_run stdin "$work/values" cmd
cut_run json "$work/values" --json cmd
cut_run list "$work/empty" --list
cut_run list-json "$work/empty" --list --json
cut_run annotate "$work/log" --annotate
cut_run help "$work/empty" --help
# Both streams to one file: the messages in their place among the lines.
both() { "$zelname" cmd <"$work/values" >"$work/both.$1" 2>&1; }
both plain
LD_PRELOAD=$shim both cut
cmp -s "$work/both.plain" "$work/both.cut"
result "one file for both streams: the same lines, in the same order, once cut"
# What the runs wrote is what they should: a shim that cut nothing off, or
# cut everything, would pass the comparisons above with two empty outputs.
[[ $(grep -c "^$text1\$" "$work/stdin.plain.out") == 30000 && $(wc -l <"$work/stdin.plain.err") == 60000 &&
  $(wc -c <"$work/annotate.plain.out") -gt $(wc -c <"$work/log") ]]
result "the compared outputs are whole: every hit and miss, and the annotated log"

# Standard output fails: the misses' messages already due go out first, each
# of them, then the write error, status 1.
misses=$(for _ in 1 2 3; do echo "zelname: cmd: no text for value $cmd_miss"; done)
write_error() { # NAME CAUSE: $work/out.status and $work/out.err, as wanted
  [[ $(cat "$work/out.status") == 1 && $(cat "$work/out.err") == "$misses"$'\n'"zelname: write error: $2" ]]
  result "$1: the messages due, then the write error ($2), status 1"
  [[ $(cat "$work/out.status") == 1 ]] || sed 's/^/    /' "$work/out.err" | head -n 5
}
if [[ -w /dev/full ]]; then
  for shimmed in "" "$shim"; do
    LD_PRELOAD=$shimmed "$zelname" cmd 1 "$cmd_miss" 5 "$cmd_miss" 2 "$cmd_miss" >/dev/full 2>"$work/out.err"
    echo $? >"$work/out.status"
    write_error "/dev/full${shimmed:+ (short writes)}" "No space left on device"
  done
  # From standard input, a block's worth and more: the output fails as its
  # first block goes, with the messages of the lines before it due.
  { for _ in 1 2 3; do echo "$cmd_miss"; done; yes 1 | head -n 100000; } >"$work/misses"
  "$zelname" cmd <"$work/misses" >/dev/full 2>"$work/out.err"
  echo $? >"$work/out.status"
  write_error "/dev/full, from standard input" "No space left on device"
else
  fail "/dev/full is not writable here: the write error checks did not run"
fi
# A write() that returns 0 again and again: a full device, named, not a
# loop that never ends.
LD_PRELOAD=$shim SHORT_IO_WRITE_NOTHING=1 timeout 20 "$zelname" cmd 1 "$cmd_miss" 5 "$cmd_miss" 2 "$cmd_miss" \
  2>"$work/out.err" >"$work/out.nothing"
echo $? >"$work/out.status"
write_error "a write() of nothing" "No space left on device"
# A reader gone before zelname writes: its input comes only once the
# reader has closed the pipe's other end and said so (a pause instead was
# too short on a loaded machine, and the writes went into the pipe), and in
# one write(), so that one read() has every line and so every miss is due
# when the first write fails (printf, line-buffered into a pipe, wrote the
# lines one by one, and zelname rightly failed at the first before the
# misses had come).
printf '1\n%s\n5\n%s\n2\n%s\n' "$cmd_miss" "$cmd_miss" "$cmd_miss" >"$work/closed.in"
(
  trap '' PIPE
  rm -f "$work/gone"
  { until [[ -e $work/gone ]]; do sleep 0.05; done; cat "$work/closed.in"; } |
    "$zelname" cmd 2>"$work/out.err" | { exec 0<&-; : >"$work/gone"; }
  echo "${PIPESTATUS[1]}" >"$work/out.status"
)
write_error "a closed pipe, SIGPIPE ignored" "Broken pipe"

# A read error after "5\n1": the 5 is decoded, the cut line is not (its 1
# may have been 12), then the error and status 1; the same under --json and
# --annotate, where the cut field goes out without a text.
printf '5\n12\n' >"$work/cut"
read_error() { # NAME ARGS...
  local name=$1
  shift
  LD_PRELOAD=$shim SHORT_IO_CUT_WRITES=0 SHORT_IO_CUT_READS=0 SHORT_IO_READ_FAIL_AFTER=$cut "$zelname" "$@" <"$work/cut" >"$work/$name.out" 2>"$work/$name.err"
  echo $? >"$work/$name.status"
  [[ $(cat "$work/$name.status") == 1 && $(cat "$work/$name.err") == "zelname: read error: Input/output error" ]]
  result "$name: a read error, named, status 1"
}
cut=3
read_error values cmd
same_text "values: the line before the read error decoded, the cut one not" "$(cat "$work/values.out")" "$text5"
read_error json --json cmd
grep -q "$text5" "$work/json.out" && ! grep -q "$text1" "$work/json.out" && ! grep -q '"value": 1,' "$work/json.out"
result "--json: the line before the read error decoded, the cut one not"
# The cut line's element began with its first byte: it is closed with the
# error instead of a value, and the array after it, so the output is still
# one JSON document.
same_text "--json: an element the read error cuts is closed with the error, then the array" \
  "$(tail -n 2 "$work/json.out")" \
  ', {"kind": "cmd", "input": "1", "value": null, "text": null, "error": "read error: Input/output error"}'$'\n'']'
printf 'cmd=5\ncmd=12\n' >"$work/cut"
cut=11
read_error annotate --annotate
same_text "--annotate: the field the read error cuts gets no text" "$(cat "$work/annotate.out")" \
  "cmd=5($text5)"$'\n'"cmd=1"
# At a line's end, no line is cut: all of it is decoded.
printf '5\n1\n' >"$work/cut"
cut=4
read_error whole-lines cmd
same_text "a read error at a line's end: every line decoded" "$(cat "$work/whole-lines.out")" "$text5"$'\n'"$text1"
finish
