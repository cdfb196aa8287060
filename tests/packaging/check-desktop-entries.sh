#!/usr/bin/env bash
# desktop-file-validate on each desktop entry; its warnings count as failures
# too (it only fails on errors), hints do not.
here=$(dirname "$0")
source "$here/common.sh"
need desktop-file-validate desktop-file-utils
for entry in "$@"; do
  [ -f "$entry" ] || fail "$entry fehlt"
  out=$(desktop-file-validate --no-hints "$entry" 2>&1) || fail "$entry: $out"
  [ -z "$out" ] || fail "$entry: $out"
  echo "$entry: in Ordnung"
done
