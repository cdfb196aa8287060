#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Without /proc the data folder must not become the current directory: a
# calendar.json there is not the shipped one. Usage: no_proc_test.sh KLINGELWERK_INFO
set -euo pipefail
info=$1
# A private mount namespace hides /proc for this run only.
unshare -m true 2>/dev/null || { echo "SKIP: no mount namespace (needs root)"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '[]' >"$work/calendar.json"
cd "$work"
out=$(unshare -m sh -c 'mount -t tmpfs none /proc && exec "$0" check-calendar' "$info" 2>&1) || true
if grep -q "0 Zeiträume\|„calendar.json“" <<<"$out"; then
  echo "FAIL: the current directory's calendar was read: $out" >&2
  exit 1
fi
grep -q "„/.*/share/klingelwerk/calendar.json“" <<<"$out" || { echo "FAIL: $out" >&2; exit 1; }
echo "PASS: $out"
