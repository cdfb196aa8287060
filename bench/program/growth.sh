#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Whether the running program's memory grows over a school day. Usage:
# growth.sh KLINGELWERK [LAYOUT]   (LAYOUT: compact, the default, or full)
#
# In a private X server (Xvfb) with a window manager (openbox), without
# network, the real program runs for GROWTH_SECONDS (default 28800, 8 hours).
# Every GROWTH_EVERY seconds (default 60) one line gives the elapsed time, RSS,
# the anonymous part (heap, backing store: what a leak would fill) and the
# heap. After GROWTH_SETTLE seconds (default 900: the start-up's caches and
# the first failed synchronisations are in place) the sample becomes the
# baseline; the report gives the largest RSS and anonymous growth over it.
# Goal: at most 1 MB. With GROWTH_SCHOOL=FILE the program reads that school
# file (one whose lesson runs now keeps the countdown moving).
#
# Exit status: 0 when measured (a missed goal is reported, not failed),
# 1 when the measurement itself could not be made.
set -euo pipefail

binary=$(realpath "$1")
layout=${2:-compact}
seconds=${GROWTH_SECONDS:-28800}
every=${GROWTH_EVERY:-60}
settle=${GROWTH_SETTLE:-900}

fail() { echo "growth.sh: $*" >&2; exit 1; }
for tool in Xvfb openbox xdotool xprop; do
    command -v "$tool" >/dev/null || fail "$tool is missing (tools/debian-packages.txt)"
done
# shellcheck source=../../tools/xsession.sh
source "$(dirname "$0")/../../tools/xsession.sh"
xsession_start 2560x1600
if [[ -n ${GROWTH_SCHOOL:-} ]]; then
    mkdir -p "$XDG_CONFIG_HOME/klingelwerk"
    cp "$GROWTH_SCHOOL" "$XDG_CONFIG_HOME/klingelwerk/school.json"
fi

"${offline[@]}" "$binary" >>"$tmp/app.log" 2>&1 &
app=$!
pids+=($app)
windows() { xdotool search --onlyvisible --name '^Klingelwerk$' 2>/dev/null || true; }
one_window() { [[ $(windows | wc -l) -eq 1 ]]; }
wait_for 20 one_window || fail "no Klingelwerk window ($(cat "$tmp/app.log"))"
if [[ $layout == full ]]; then
    # As in cost.sh: the layout button is the second Tab stop.
    xdotool windowactivate --sync "$(windows)"
    xdotool key Tab space
fi

sample() {  # RSS, anonymous and heap of the whole process, kB
    local rss anon heap
    rss=$(awk '/^Rss:/ {print $2}' "/proc/$app/smaps_rollup")
    anon=$(awk '/^Anonymous:/ {print $2}' "/proc/$app/smaps_rollup")
    heap=$(awk '/\[heap\]/ {h = 1; next} /^[0-9a-f]+-/ {h = 0} h && /^Rss:/ {s += $2} END {print s + 0}' \
        "/proc/$app/smaps")
    echo "$rss $anon $heap"
}

echo "Klingelwerk ($layout layout) for ${seconds} s, a sample every ${every} s, baseline after ${settle} s"
start=$(date +%s)
base_rss='' base_anon='' max_rss=0 max_anon=0
while :; do
    now=$(( $(date +%s) - start ))
    kill -0 "$app" 2>/dev/null || fail "Klingelwerk ended after ${now} s ($(cat "$tmp/app.log"))"
    read -r rss anon heap <<<"$(sample)"
    printf '%6d s  RSS %7.1f MB  anonymous %6.1f MB  heap %6.1f MB\n' "$now" \
        "$(awk -v k="$rss" 'BEGIN {print k / 1024}')" "$(awk -v k="$anon" 'BEGIN {print k / 1024}')" \
        "$(awk -v k="$heap" 'BEGIN {print k / 1024}')"
    if [[ -z $base_rss && $now -ge $settle ]]; then base_rss=$rss base_anon=$anon; fi
    if [[ -n $base_rss ]]; then
        (( rss - base_rss > max_rss )) && max_rss=$(( rss - base_rss ))
        (( anon - base_anon > max_anon )) && max_anon=$(( anon - base_anon ))
    fi
    (( now >= seconds )) && break
    sleep "$every"
done

[[ -n $base_rss ]] || fail "the run ended before the baseline (GROWTH_SETTLE)"
verdict=$(( max_rss <= 1024 ? 1 : 0 ))
printf 'growth over the baseline after %d s: RSS at most %d kB, anonymous at most %d kB; goal <= 1 MB: %s\n' \
    "$settle" "$max_rss" "$max_anon" "$( (( verdict )) && echo ok || echo MISSED)"
