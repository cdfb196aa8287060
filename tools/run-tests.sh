#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# ctest in a build folder, then the reason of every skipped test: ctest's
# --output-on-failure shows the output of failed tests only, and a skipped test
# says why in its output (a shell check's "Übersprungen: …", GoogleTest's
# "[  SKIPPED ]" with the message above it).
# Usage: tools/run-tests.sh BUILD-FOLDER [ctest arguments]
set -uo pipefail
build=$1
shift
summary=$(mktemp)
trap 'rm -f "$summary"' EXIT
ctest --test-dir "$build" "$@" | tee "$summary"
status=${PIPESTATUS[0]}

mapfile -t skipped < <(sed -n 's/^[[:space:]]*[0-9]\+ - \(.*\) (Skipped)$/\1/p' "$summary")
log=$build/Testing/Temporary/LastTest.log
if [ ${#skipped[@]} -gt 0 ] && [ -f "$log" ]; then
  echo
  echo "Gründe der übersprungenen Tests:"
  for name in "${skipped[@]}"; do
    # The reason lines of the test's output, or else its last lines.
    awk -v name="$name" '
      /^[0-9]+\/[0-9]+ Test: / { current = substr($0, index($0, ": ") + 2) }
      /^<end of output>$/ { inside = 0 }
      inside && current == name { lines[n++] = $0 }
      /^Output:$/ { getline; inside = 1 }
      END {
        for (i = 0; i < n; i++) {
          if (lines[i] ~ /^Übersprungen: /) { print "  " name ": " lines[i]; found = 1 }
          if (lines[i] ~ /: Skipped$/ && i + 1 < n) { print "  " name ": " lines[i + 1]; found = 1 }
        }
        if (found) exit
        if (n == 0) print "  " name ": (keine Ausgabe)"
        for (i = (n > 4 ? n - 4 : 0); i < n; i++) print "  " name ": " lines[i]
      }' "$log"
  done
fi
exit "$status"
