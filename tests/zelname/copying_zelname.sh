#!/bin/sh
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# A known-bad zelname for the benchmarks' comparisons: $ZELNAME's --list, but
# --annotate copies the log without adding a text, and --mmexternal answers
# {} (nothing changed) to every message, each as it comes.
# Usage: ZELNAME=BUILD/bin/zelname copying_zelname.sh ARGS... (needs only sh)
# Needs: sh
case $1 in
  --annotate) exec cat ;;
  --mmexternal*) exec sed -u 's/.*/{}/' ;;
  *) exec "$ZELNAME" "$@" ;;
esac
