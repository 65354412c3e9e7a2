#!/usr/bin/env bash
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# Writes zelname.1 from `zelname --help` and `--version` with help2man.
# Refresh the committed page after changing the help text:
#   tools/zelname/make-man.sh build/default/bin/zelname tools/zelname/zelname.1
#
# --help puts its usage and options first and the rules after them, under
# headings of its own; help2man would leave the rules inside OPTIONS. So
# help2man reads --help through a wrapper that turns those headings into its
# section marks: "Values:" and "Logs:" go on with DESCRIPTION, and
# "Exit status:" is a section of its own. Options: and Examples: are
# help2man's own.
set -euo pipefail
zelname=$1 out=$2
here=$(cd "$(dirname "$0")" && pwd)
wrap=$(mktemp -d)
trap 'rm -rf "$wrap"' EXIT
# The wrapper's name is the program's: help2man names the page after it.
cat >"$wrap/zelname" <<WRAPPER
#!/usr/bin/env bash
set -o pipefail
if [[ \$1 == --help ]]; then
  $(printf '%q' "$zelname") --help | sed -e 's/^Values:\$/*Description*/' -e 's/^Logs:\$/*Description*/' \\
    -e 's/^Exit status:\$/*Exit status*/'
else
  exec $(printf '%q' "$zelname") "\$@"
fi
WRAPPER
chmod +x "$wrap/zelname"
help2man --no-info --section=1 --include="$here/zelname.h2m" --name="decode the connectivity service's enumerations" \
  --output="$out" "$wrap/zelname"
