#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What the running program costs. Usage: cost.sh KLINGELWERK BENCH_FIRSTFRAME [BENCH_FLOOR]
#
# In a private X server (Xvfb) with a window manager (openbox), for each
# layout, the real program runs for COST_SECONDS (default 120) beside
# `xclock -digital -update 1`, the yardstick of a clock that redraws once a
# second. For both processes it reports the CPU time over that span
# (utime + stime of /proc/PID/stat, all threads, in % of one core; and the
# same from the scheduler's nanosecond counts in /proc/PID/task/*/schedstat)
# and the proportional set size (Pss of /proc/PID/smaps_rollup) at its end.
# Given BENCH_FLOOR as well, it then measures the RSS of bench_floor, a bare
# window of the same content size with the same libraries at work: the least
# the stack itself takes, against which the RSS goal can be judged.
# Then COST_STARTS (default 7) starts measure the time to the first frame with
# bench_firstframe. Goals: CPU at most 0.2 % of one core and at most 3.5 times
# xclock's, PSS at most 40 MB, RSS at most 45 MB, first frame (median) within
# 300 ms. With COST_PROFILE=1 the idle program also runs under `perf record`
# (when perf is there) and the top of its report is printed.
#
# With COST_SCHOOL=FILE the program reads that school file: one whose lesson
# runs now measures the countdown's changing seconds too, which the shipped
# plan shows only during its lessons.
#
# On a projector (`make bench` runs this too): COST_SCREEN=1920x1080
# COST_LAYOUTS="fullscreen-countdown fullscreen-schultag zoom2-compact"
# COST_START_ARGS=--fullscreen measures the projector's view in full screen
# (started with --fullscreen, "Countdown + Schultag" by Ctrl+T) and the
# window at zoom 2 (a stored zoom step), and the first frame in full screen.
# Given BENCH_FLOOR, bench_floor in full screen runs after each full screen
# for the same span (and starts as often as the program), and the projector's CPU is judged against it
# (at most 1.3 times; at 3840 × 2160 also RSS at most 70 MB).
# COST_APP_ARGS adds arguments to every start of the program, such as
# "--at 2026-06-15T11:00" for a lesson that counts down whatever the day.
#
# Exit status: 0 when measured (missed goals are reported, not failed),
# 1 when the measurement itself could not be made.
set -euo pipefail

binary=$(realpath "$1")
firstframe=$(realpath "$2")
floor=${3:+$(realpath "$3")}
seconds=${COST_SECONDS:-120}
starts=${COST_STARTS:-7}
read -r -a layouts <<<"${COST_LAYOUTS:-compact full}"
read -r -a start_args <<<"${COST_START_ARGS:-}"
read -r -a app_args <<<"${COST_APP_ARGS:-}"

fail() { echo "cost.sh: $*" >&2; exit 1; }

for tool in Xvfb openbox xclock xdotool xwininfo xprop; do
    command -v "$tool" >/dev/null || fail "$tool is missing (tools/debian-packages.txt)"
done

# shellcheck source=../../tools/xsession.sh
source "$(dirname "$0")/../../tools/xsession.sh"
# By default large enough that the full layout (1080 × 880 plus menu bar and
# frame), grown from the centred compact window, stays where it is.
screen=${COST_SCREEN:-2560x1600}
xsession_start "$screen"
if [[ -n ${COST_SCHOOL:-} ]]; then
    mkdir -p "$XDG_CONFIG_HOME/klingelwerk"
    cp "$COST_SCHOOL" "$XDG_CONFIG_HOME/klingelwerk/school.json"
fi
screen_w=${screen%x*}
screen_h=${screen#*x}
xvfb=$xvfb_pid

hz=$(getconf CLK_TCK)

# --- probes ------------------------------------------------------------------
ticks() {  # utime + stime of the whole process, clock ticks
    # Field 2 (the name) is in parentheses and may hold spaces; after it the
    # fields start at 3, so utime and stime (14, 15) are the 12th and 13th.
    sed 's/^.*) //' "/proc/$1/stat" | awk '{print $12 + $13}'
}
sched_ns() {  # time on a CPU of the threads now alive, nanoseconds
    cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{s += $1} END {printf "%d\n", s}'
}
pss_kb() { awk '/^Pss:/ {print $2}' "/proc/$1/smaps_rollup"; }
# Rss and the private part, in MB: PSS shares library pages among all the
# processes that map them, so it falls when other Qt programs run.
rss_private() {
    awk '/^Rss:/ {r = $2} /^Private_(Clean|Dirty):/ {p += $2} END {printf "RSS %.1f MB, private %.1f MB", r / 1024, p / 1024}' \
        "/proc/$1/smaps_rollup"
}
percent() {  # amount per_second seconds → % of one core
    awk -v a="$1" -v per="$2" -v t="$3" 'BEGIN {printf "%.3f", 100 * a / per / t}'
}

windows() { xdotool search --onlyvisible --name "$1" 2>/dev/null || true; }
one_window() { [[ $(windows "$1" | wc -l) -eq 1 ]]; }
size() { xwininfo -id "$1" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}'; }
has_width() { [[ $(size "$1" | awk '{print $1}') == "$2" ]]; }

# --- CPU and memory, one layout at a time ------------------------------------
declare -A result
measure() {  # layout: compact, full, fullscreen-countdown, fullscreen-schultag, zoom2-compact
    local layout=$1 args=()
    local settings=$XDG_CONFIG_HOME/Klingelwerk/Klingelwerk.conf
    rm -f "$settings"
    case $layout in
    fullscreen-*) args=(--fullscreen) ;;
    zoom2-*) mkdir -p "${settings%/*}"; printf '[General]\nzoom=2\n' >"$settings" ;;
    esac
    "${offline[@]}" "$binary" "${app_args[@]}" "${args[@]}" >>"$tmp/app.log" 2>&1 &
    local app=$!
    pids+=($app)
    xclock -digital -update 1 -geometry +0+0 >>"$tmp/xclock.log" 2>&1 &
    local clock=$!
    pids+=($clock)

    wait_for 20 one_window '^Klingelwerk$' || fail "no Klingelwerk window ($(cat "$tmp/app.log"))"
    wait_for 20 one_window '^xclock$' || fail "no xclock window"
    local win w h
    win=$(windows '^Klingelwerk$')
    case $layout in
    compact | full)
        # The bridge applies the size a moment after the window maps.
        wait_for 5 has_width "$win" 680 || fail "compact window is $(size "$win"), not 680 wide"
        read -r w h <<<"$(size "$win")"
        # Above the 680 × 362 content sits the menu bar.
        local bar=$(( h - 362 ))
        (( bar >= 0 && bar <= 60 )) || fail "compact window is ${w} × ${h}"
        if [[ $layout == full ]]; then
            # Activation focuses the first control, the pin toggle; the layout
            # button "Schultag" is the next Tab stop.
            xdotool windowactivate --sync "$win"
            xdotool key Tab space
            wait_for 5 has_width "$win" 1080 || fail "the full layout did not widen the window: $(size "$win")"
            read -r w h <<<"$(size "$win")"
            [[ $h -eq $(( 880 + bar )) ]] || fail "full window is ${w} × ${h}, not 1080 × 880 plus the ${bar} of the menu bar"
        fi
        ;;
    fullscreen-*)
        wait_for 10 has_width "$win" "$screen_w" || fail "no full screen: $(size "$win")"
        read -r w h <<<"$(size "$win")"
        local bar=0
        if [[ $layout == fullscreen-schultag ]]; then
            xdotool windowactivate --sync "$win" key --clearmodifiers ctrl+t
            sleep 1
        fi
        ;;
    zoom2-*)
        wait_for 5 has_width "$win" 1360 || fail "zoom 2 window is $(size "$win"), not 1360 wide"
        read -r w h <<<"$(size "$win")"
        local bar=$(( h - 724 ))
        ;;
    esac
    result[$layout.window]="${w} × ${h} (content ${w} × $(( h - bar )), menu bar ${bar})"

    # Past the start-up and the first, failing synchronisation.
    sleep 3
    local t0 t1 a0 a1 c0 c1 x0 x1 an0 an1 cn0 cn1
    t0=$(date +%s.%N)
    a0=$(ticks "$app"); c0=$(ticks "$clock"); x0=$(ticks "$xvfb")
    an0=$(sched_ns "$app"); cn0=$(sched_ns "$clock")
    sleep "$seconds"
    a1=$(ticks "$app"); c1=$(ticks "$clock"); x1=$(ticks "$xvfb")
    an1=$(sched_ns "$app"); cn1=$(sched_ns "$clock")
    t1=$(date +%s.%N)
    local span
    span=$(awk -v a="$t0" -v b="$t1" 'BEGIN {printf "%.2f", b - a}')
    kill -0 "$app" 2>/dev/null || fail "Klingelwerk ended during the run"
    [[ $(size "$win" | awk '{print $1}') == "$w" ]] || fail "the window changed size during the run"

    result[$layout.span]=$span
    result[$layout.app.cpu]=$(percent $(( a1 - a0 )) "$hz" "$span")
    result[$layout.app.ticks]=$(( a1 - a0 ))
    result[$layout.app.ns]=$(percent $(( an1 - an0 )) 1000000000 "$span")
    result[$layout.app.pss]=$(pss_kb "$app")
    result[$layout.app.mem]=$(rss_private "$app")
    result[$layout.app.rss]=$(awk '/^Rss:/ {print $2}' "/proc/$app/smaps_rollup")
    result[$layout.clock.cpu]=$(percent $(( c1 - c0 )) "$hz" "$span")
    result[$layout.clock.ticks]=$(( c1 - c0 ))
    result[$layout.clock.ns]=$(percent $(( cn1 - cn0 )) 1000000000 "$span")
    result[$layout.clock.pss]=$(pss_kb "$clock")
    result[$layout.clock.mem]=$(rss_private "$clock")
    result[$layout.xvfb.cpu]=$(percent $(( x1 - x0 )) "$hz" "$span")

    if [[ -n $floor && ( $layout == compact || $layout == full || $layout == fullscreen-* ) ]]; then
        local size=(680 362) logo=()
        # The full layout draws the logo; the compact one does not.
        [[ $layout == full ]] && size=(1080 880) logo=("$(dirname "$binary")/../share/klingelwerk/kvl-logo.svg")
        [[ $layout == fullscreen-* ]] && size=("$screen_w" "$screen_h") logo=(--fullscreen)
        "${offline[@]}" "$floor" "${size[@]}" "${logo[@]}" >>"$tmp/floor.log" 2>&1 &
        local bare=$!
        pids+=($bare)
        wait_for 20 one_window '^bench_floor$' || fail "no bench_floor window ($(cat "$tmp/floor.log"))"
        sleep 3
        result[$layout.floor.rss]=$(awk '/^Rss:/ {print $2}' "/proc/$bare/smaps_rollup")
        result[$layout.floor.size]="${size[0]} × ${size[1]}"
        if [[ $layout == fullscreen-* ]]; then
            # The same span as the program's, so that the two compare.
            local f0 f1 ft0 ft1
            ft0=$(date +%s.%N); f0=$(sched_ns "$bare")
            sleep "$seconds"
            f1=$(sched_ns "$bare"); ft1=$(date +%s.%N)
            result[$layout.floor.ns]=$(percent $(( f1 - f0 )) 1000000000 \
                "$(awk -v a="$ft0" -v b="$ft1" 'BEGIN {printf "%.2f", b - a}')")
        fi
        kill "$bare"
        wait "$bare" 2>/dev/null || true
    fi

    if [[ ${COST_PROFILE:-0} == 1 ]] && command -v perf >/dev/null; then
        # After the measurement, so that the profiler's own cost stays out of it.
        perf record -q -g -p "$app" -o "$tmp/perf.$layout" -- sleep 30 >/dev/null 2>&1 || true
        result[$layout.profile]=$(perf report -q --stdio --no-children --sort dso,symbol \
            -g none -i "$tmp/perf.$layout" 2>/dev/null | grep -v '^$' | head -25 || true)
    fi

    kill "$app" "$clock"
    wait "$app" "$clock" 2>/dev/null || true
    wait_for 5 sh -c "! xdotool search --onlyvisible --name '^Klingelwerk\$' | grep -q ." \
        || fail "the Klingelwerk window stayed"
    rm -f "$XDG_RUNTIME_DIR/klingelwerk.socket"
}

echo "Klingelwerk against xclock -digital -update 1, ${seconds} s per layout, screen $screen, display $DISPLAY${offline:+, offline namespace}${COST_SCHOOL:+, school file $COST_SCHOOL}"
for layout in "${layouts[@]}"; do measure "$layout"; done
rm -f "$XDG_CONFIG_HOME/Klingelwerk/Klingelwerk.conf"

# --- time to the first frame ---------------------------------------------------
frames=()
maps=()
for (( i = 0; i < starts; i++ )); do
    line=$("$firstframe" --name Klingelwerk --rgb f5d600 -- "${offline[@]}" "$binary" "${app_args[@]}" "${start_args[@]}" 2>>"$tmp/app.log") \
        || fail "no first frame ($(cat "$tmp/app.log"))"
    maps+=("$(sed -n 's/.*mapped_ms=\([0-9.]*\).*/\1/p' <<<"$line")")
    frames+=("$(sed -n 's/.*painted_ms=\([0-9.]*\).*/\1/p' <<<"$line")")
    # SIGTERM leaves the reopen socket; a user's normal start finds none.
    rm -f "$XDG_RUNTIME_DIR/klingelwerk.socket"
    wait_for 5 sh -c "! xdotool search --onlyvisible --name '^Klingelwerk\$' | grep -q ." || true
done
median() { printf '%s\n' "$@" | sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
# The yardstick of a full screen: bench_floor's window of the screen's size.
floor_frames=()
if [[ -n $floor && " ${start_args[*]} " == *" --fullscreen "* ]]; then
    for (( i = 0; i < starts; i++ )); do
        line=$("$firstframe" --name bench_floor --rgb f5d600 -- "${offline[@]}" "$floor" "$screen_w" "$screen_h" --fullscreen 2>>"$tmp/floor.log") \
            || fail "no first frame of bench_floor ($(cat "$tmp/floor.log"))"
        floor_frames+=("$(sed -n 's/.*painted_ms=\([0-9.]*\).*/\1/p' <<<"$line")")
        wait_for 5 sh -c "! xdotool search --onlyvisible --name '^bench_floor\$' | grep -q ." || true
    done
fi

# --- report ------------------------------------------------------------------
verdict() { awk -v v="$1" -v limit="$2" 'BEGIN {print (v <= limit) ? "ok" : "MISSED"}'; }
missed=0
for layout in "${layouts[@]}"; do
    cpu=${result[$layout.app.cpu]}
    clock=${result[$layout.clock.cpu]}
    pss=${result[$layout.app.pss]}
    echo
    echo "$layout layout: window ${result[$layout.window]}, measured over ${result[$layout.span]} s"
    printf '  %-12s CPU %7s %% of one core (%s ticks; scheduler %s %%)   PSS %5.1f MB (%s)\n' \
        klingelwerk "$cpu" "${result[$layout.app.ticks]}" "${result[$layout.app.ns]}" \
        "$(awk -v k="$pss" 'BEGIN {print k / 1024}')" "${result[$layout.app.mem]}"
    printf '  %-12s CPU %7s %% of one core (%s ticks; scheduler %s %%)   PSS %5.1f MB (%s)\n' \
        xclock "$clock" "${result[$layout.clock.ticks]}" "${result[$layout.clock.ns]}" \
        "$(awk -v k="${result[$layout.clock.pss]}" 'BEGIN {print k / 1024}')" "${result[$layout.clock.mem]}"
    printf '  %-12s CPU %7s %% of one core (drawing for both clients)\n' Xvfb "${result[$layout.xvfb.cpu]}"
    if [[ -n ${result[$layout.floor.rss]:-} ]]; then
        printf '  %-12s RSS %5.1f MB (a bare window of %s with the same libraries at work)\n' floor \
            "$(awk -v k="${result[$layout.floor.rss]}" 'BEGIN {print k / 1024}')" "${result[$layout.floor.size]}"
    fi
    # Against xclock on the finer scheduler counts; a yardstick of 0 makes any cost too much.
    ratio=$(awk -v a="${result[$layout.app.ns]}" -v c="${result[$layout.clock.ns]}" \
        'BEGIN {if (c > 0) printf "%.1f", a / c; else print "inf"}')
    v1=$(verdict "$cpu" 0.2); v2=$(verdict "$ratio" 3.5); v3=$(verdict "$pss" 40960)
    v5=$(verdict "${result[$layout.app.rss]}" 46080)
    if [[ $v5 != ok && -n ${result[$layout.floor.rss]:-} ]] && (( ${result[$layout.floor.rss]} > 46080 )); then
        v5="MISSED (the floor alone is above it)"
    fi
    echo "  goals: CPU <= 0.2 %: $v1; <= 3.5 × xclock: $v2 (${ratio} ×); PSS <= 40 MB: $v3; RSS <= 45 MB: $v5"
    for v in "$v1" "$v2" "$v3" "$v5"; do [[ $v == ok ]] || missed=1; done
    if [[ -n ${result[$layout.floor.ns]:-} ]]; then
        floor_ratio=$(awk -v a="${result[$layout.app.ns]}" -v f="${result[$layout.floor.ns]}" \
            'BEGIN {if (f > 0) printf "%.2f", a / f; else print "inf"}')
        printf '  %-12s CPU (scheduler) %s %% of one core over the same span\n' floor "${result[$layout.floor.ns]}"
        v6=$(verdict "$floor_ratio" 1.3)
        line="  projector goals: <= 1.3 × bench_floor: $v6 (${floor_ratio} ×)"
        if [[ $screen == 3840x2160 ]]; then
            v7=$(verdict "${result[$layout.app.rss]}" 71680)
            line+="; RSS <= 70 MB: $v7"
            [[ $v7 == ok ]] || missed=1
        fi
        echo "$line"
        [[ $v6 == ok ]] || missed=1
    fi
    if [[ -n ${result[$layout.profile]:-} ]]; then
        echo "  profile of the idle program (perf, 30 s, self time by library and symbol):"
        sed 's/^/    /' <<<"${result[$layout.profile]}"
    fi
done
first=$(median "${frames[@]}")
v4=$(verdict "$first" 300)
[[ $v4 == ok ]] || missed=1
echo
echo "first frame over $starts starts${start_args[*]:+ with ${start_args[*]}}: median ${first} ms (each: ${frames[*]} ms); window mapped: median $(median "${maps[@]}") ms"
echo "  goal: first frame <= 300 ms: $v4"
if (( ${#floor_frames[@]} )); then
    bare=$(median "${floor_frames[@]}")
    v8=$(awk -v a="$first" -v b="$bare" 'BEGIN {print (a <= 1.2 * b) ? "ok" : "MISSED"}')
    echo "  bench_floor of ${screen_w} × ${screen_h}: median ${bare} ms (each: ${floor_frames[*]} ms); goal: within 1.2 × of it: $v8"
    [[ $v8 == ok ]] || missed=1
fi
echo
if (( missed )); then echo "some goals MISSED"; else echo "all goals met"; fi
