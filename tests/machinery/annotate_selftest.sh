#!/usr/bin/env bash
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# tests/zelname/zelname_annotate_test.sh on zelname and on stand-ins that wrap it
# with one fault each: texts left out, NUL bytes dropped, the output held
# until the input ends, the whole input held in memory. zelname passes; each
# stand-in fails on the run_checker that names its fault.
# Usage: annotate_selftest.sh ZELNAME TRANSCRIPTION KINDS_H README (a built zelname)
# Needs: python3
set -u
# shellcheck source=tests/machinery/common.sh
. "$(dirname "$0")/common.sh"
export REAL_ZELNAME=$1
transcription=$2 kinds_h=$3 readme=$4

cat >"$work/zelname" <<'STUB'
#!/usr/bin/env bash
[[ ${1:-} == --annotate ]] || exec "$REAL_ZELNAME" "$@"
case $STUB_FAULT in
  no-texts) exec cat ;;
  drops-nul) "$REAL_ZELNAME" "$@" | tr -d '\0' ;;
  holds-output) "$REAL_ZELNAME" "$@" >"$STUB_FILE" && cat "$STUB_FILE" ;;
  holds-input) exec python3 -c 'import subprocess, sys
data = sys.stdin.buffer.read()
sys.exit(subprocess.run(sys.argv[1:], input=data).returncode)' "$REAL_ZELNAME" "$@" ;;
esac
STUB
chmod +x "$work/zelname"
# shellcheck disable=SC2317  # called through verdict
# run_checker FAULT ZELNAME [--python]
run_checker() { STUB_FAULT=$1 STUB_FILE=$work/held bash "$tests_dir/zelname/zelname_annotate_test.sh" ${3:+"$3"} "$transcription" "$kinds_h" "$readme" "$2"; }
verdict accept "zelname itself" '^0 failed$' run_checker none "$REAL_ZELNAME"
verdict reject "no texts added" '^FAIL field: cmd=5 rat=1, xcmd=1' run_checker no-texts "$work/zelname"
verdict reject "NUL bytes dropped" '^FAIL NUL, CR, ill-formed UTF-8' run_checker drops-nul "$work/zelname"
verdict reject "output held until the input ends" '^FAIL a live pipe' run_checker holds-output "$work/zelname"
if command -v python3 >/dev/null; then
  verdict accept "zelname itself, the python3 checks" '^0 failed$' run_checker none "$REAL_ZELNAME" --python
  verdict reject "the whole input held in memory" '^FAIL flat memory' run_checker holds-input "$work/zelname" --python
fi
finish
