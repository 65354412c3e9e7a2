#!/usr/bin/env bash
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# Writes zelname.1 from `zelname --help` and `--version` with help2man.
# Refresh the committed page after changing the help text:
#   tools/zelname/make-man.sh build/default/bin/zelname tools/zelname/zelname.1
set -euo pipefail
zelname=$1 out=$2
help2man --no-info --section=1 --include="$(dirname "$0")/zelname.h2m" --name="decode the connectivity service's enumerations" \
  --output="$out" "$zelname"
