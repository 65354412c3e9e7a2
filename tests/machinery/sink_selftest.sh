#!/usr/bin/env bash
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# tests/library/sink_test.cmake run on a stand-in sink_probe that writes what a sink
# would, right, or with one fault: a line too many, a last line not whole, a
# line torn in two by another thread's write, the two diagnostics swapped, a
# word on stdout, a failing status, errno changed by a failed write, a
# different line head, anything at all from the none sink.
# Usage: sink_selftest.sh (needs cmake)
# Needs: cmake
set -u
# shellcheck source=tests/machinery/common.sh
. "$(dirname "$0")/common.sh"

# The probe: no argument, the miss and the null read; --threads, 400 misses;
# --full-stderr, its status says whether errno survived. STUB_HEAD is put
# before each line, STUB_FAULT names the fault.
cat >"$work/probe" <<'STUB'
#!/usr/bin/env bash
line() { printf '%s%s\n' "$STUB_HEAD" "$1" >&2; }
miss="zel_msg_enum_type=0 string value is not known" null="Invalid input passed NULL"
[[ $STUB_FAULT != silent || ${1:-} == --full-stderr ]] || exit 0
case ${1:-} in
  --threads)
    for i in $(seq 400); do
      if [[ $STUB_FAULT == torn && $i == 7 ]]; then
        printf '%szel_cmd_enum\n_type=-1 string value is not known\n' "$STUB_HEAD" >&2
      else
        line "zel_cmd_enum_type=-1 string value is not known"
      fi
    done ;;
  --full-stderr) [[ $STUB_FAULT != errno ]] ;;
  *)
    if [[ $STUB_FAULT == swapped ]]; then line "$null" && line "$miss"; else line "$miss" && line "$null"; fi
    [[ $STUB_FAULT != extra ]] || line "$miss"
    [[ $STUB_FAULT != partial ]] || printf 'zelutils: half a line' >&2
    [[ $STUB_FAULT != stdout ]] || echo "a word on stdout"
    [[ $STUB_FAULT != status ]] || exit 4 ;;
esac
STUB
chmod +x "$work/probe"
android_head="ZelUtils W 12-23 22:47:01  1234  1240 "
# CMake wraps its messages: each line wanted is a short piece of one.
# sink SINK HEAD FAULT: sink_test.cmake with that sink, on the probe writing
# HEAD before each line, with FAULT ("-" for none).
sink() {
  STUB_HEAD=$2 STUB_FAULT=$3 cmake "-DSINK=$1" "-DPROBE=$work/probe" -P "$tests_dir/library/sink_test.cmake"
}
while IFS='|' read -r want sink head fault line; do
  verdict "$want" "sink $sink, lines headed '$head', ${fault/#-/no fault}" "$line" sink "$sink" "${head/android/$android_head}" "$fault"
done <<'CASES'
accept|stderr|zelutils: |-|errno kept across a failed sink write
accept|android|android|-|errno kept across a failed sink write
accept|none||silent|errno kept across a failed sink write
reject|none|zelutils: |-|2 lines on stderr, want 0
reject|stderr|zelutils: |silent|0 lines on stderr, want 2
reject|stderr|zelutils: |extra|3 lines on stderr, want 2
reject|stderr|zelutils: |partial|the last line on stderr is not whole
reject|stderr|zelutils: |torn|401 lines on stderr, want 400
reject|stderr|zelutils: |swapped|passed NULL\] is not
reject|stderr|zelutils: |stdout|wrote to stdout
reject|stderr|zelutils: |status|exited with 4
reject|stderr|zelutils: |errno|errno changed by a failed sink
reject|stderr|zelutil: |-|is not the line for
reject|android|zelutils: |-|is not the line for
reject|stderr|android|-|is not the line for
CASES
finish
