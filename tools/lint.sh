#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# clang-tidy (.clang-tidy) over every C++ file of the tree that the build
# compiles, in parallel from the build's compile_commands.json; headers are
# checked where they are included (HeaderFilterRegex). Any finding fails.
# Usage: tools/lint.sh BUILD-FOLDER [JOBS] [FOLDERS]
# FOLDERS: the source folders to check, as an extended regular expression
# (app|bench|display|… by default: all of them).
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build=$1
jobs=${2:-$(nproc)}
folders=${3:-app|bench|display|schedule|tests|timekeeping|tools}
[ -f "$build/compile_commands.json" ] || {
  echo "$build/compile_commands.json fehlt: zuerst cmake -S . -B $build" >&2
  exit 1
}
command -v run-clang-tidy > /dev/null || {
  echo "run-clang-tidy fehlt (Debian-Paket clang-tidy, steht in tools/debian-packages-lint.txt)" >&2
  exit 1
}
# Moc's generated files are in the build folder and not ours to lint; the
# generated headers they include need the build, so it comes first.
cmake --build "$build" -j "$jobs" > /dev/null
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
run-clang-tidy -p "$build" -j "$jobs" -quiet \
  "^$src/($folders)/" > "$log" 2>&1 || status=$?
# Only the findings, each once (a header's come from every file including it).
findings=$(sed 's/\x1b\[[0-9;]*m//g' "$log" | grep -E '^[^ ].*:[0-9]+:[0-9]+: (warning|error): ' | sort -u || true)
if [ -n "$findings" ] || [ "$status" -ne 0 ]; then
  [ -n "$findings" ] && echo "$findings"
  [ -n "$findings" ] || tail -n 30 "$log"
  echo "clang-tidy meldet $(echo "$findings" | sed '/^$/d' | wc -l) Befunde (oben)" >&2
  exit 1
fi
echo "clang-tidy: keine Befunde"
