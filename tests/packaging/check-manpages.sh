#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Every manual page formats without a single groff warning (-ww: all of them).
here=$(dirname "$0")
source "$here/common.sh"
need groff groff-base
for page in "$@"; do
  out=$(LC_ALL=C.UTF-8 groff -k -man -ww -z -Tutf8 "$page" 2>&1) || fail "$page: $out"
  [ -z "$out" ] || fail "$page: $out"
  text=$(LC_ALL=C.UTF-8 groff -k -man -Tutf8 -P-cbou "$page" 2> /dev/null)
  for section in BEZEICHNUNG ÜBERSICHT BESCHREIBUNG EXIT-STATUS; do
    grep -q "^$section" <<< "$text" || fail "$page: Abschnitt $section fehlt"
  done
  echo "$page: in Ordnung"
done
