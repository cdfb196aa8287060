#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Time and peak memory of `klingelwerk-info check-calendar` and `check-school`
# for each hostile file, measured on the whole process with GNU time, beside
# the shipped calendar as the yardstick. Usage: hostile_files.sh KLINGELWERK_INFO
set -euo pipefail

info=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export XDG_CONFIG_HOME="$tmp/none" XDG_CONFIG_DIRS="$tmp/none"

mkfifo "$tmp/fifo"
mkdir "$tmp/directory"
ln -s /dev/zero "$tmp/zero"
ln -s /dev/urandom "$tmp/urandom"
head -c $((100 * 1024 * 1024)) /dev/zero | tr '\0' '\n' >"$tmp/newlines-100MB"
{ head -c $((1024 * 1024 - 1)) /dev/zero | tr '\0' '\n'; printf 'x'; } >"$tmp/newlines-1MiB"
{ printf '[{"Name": "'; head -c $((1024 * 1024 - 100)) /dev/zero | tr '\0' 'x'
  printf '", "Start": "2026-07-01", "End": "2026-07-01"}]'; } >"$tmp/long-name"
{ printf '{"X": ['; head -c $((1024 * 1024 - 20)) /dev/zero | tr '\0' '['; } >"$tmp/deep"
printf '\xff\xfe[\0]\0' >"$tmp/utf16"
# A file that keeps growing while it is read (at most 12.5 MiB, so that /tmp
# never fills).
( for _ in $(seq 200); do head -c 65536 /dev/zero | tr '\0' ' '; sleep 0.01; done \
    >"$tmp/growing" ) 2>/dev/null &
grower=$!
trap 'kill $grower 2>/dev/null; rm -rf "$tmp"' EXIT
sleep 0.2

shipped="$(dirname "$info")/../share/klingelwerk/calendar.json"
printf '%-16s %-15s %8s %9s  %s\n' file command seconds "peak KiB" message
for f in shipped fifo directory zero urandom newlines-100MB newlines-1MiB long-name deep \
         utf16 growing; do
    path=$tmp/$f
    [[ $f == shipped ]] && path=$shipped
    for cmd in check-calendar check-school; do
        [[ $f == shipped && $cmd == check-school ]] && continue
        timeout 20 /usr/bin/time -f '%e %M' -o "$tmp/t" "$info" "$cmd" "$path" \
            >/dev/null 2>"$tmp/err" || true
        read -r secs kib < <(tail -n1 "$tmp/t") || true
        msg=$( (grep -v '^Command' "$tmp/err" || true) | head -n1 | cut -c1-100)
        printf '%-16s %-15s %8s %9s  %s\n' "$f" "$cmd" "$secs" "$kib" "$msg"
    done
done
