#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# desktop-file-validate on each desktop entry. It fails only on errors; its
# warnings and hints count here too (a hint tells, for example, that the entry
# would land in no menu section).
here=$(dirname "$0")
source "$here/common.sh"
need desktop-file-validate desktop-file-utils
for entry in "$@"; do
  [ -f "$entry" ] || fail "$entry fehlt"
  out=$(desktop-file-validate "$entry" 2>&1) || fail "$entry: $out"
  [ -z "$out" ] || fail "$entry: $out"
  echo "$entry: in Ordnung"
done
