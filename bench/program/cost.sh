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
# The scheduler's counts go with a thread: they are read every
# COST_SAMPLE_SECONDS (default 0.5) over the span, and a thread that ended in
# it counts with its last count read, one that started with all of it.
# xclock is kept above the program's window (it draws nothing while covered,
# as under a full-screen window), and the run fails if it was not on top.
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
# plan shows only during its lessons. COST_APP_ARGS go to every start of the
# measured program (COST_APP_ARGS=--at=2026-06-15T10:40 runs through a lesson
# of the shipped plan, whatever the day).
#
# The layout "strip" is the window switched to the strip (Ctrl+3); measured
# beside "compact" in the same run, the report compares the two (goal: the
# strip costs no more than the compact window).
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
# A layout named with "+signal" (COST_LAYOUTS="compact compact+signal") runs
# with "Signal zum Stundenende" switched on in the stored settings. Measured
# beside the same layout without it, the report compares the two: goals at
# most 1.05 times the CPU (scheduler counts) and at most 2 MB more RSS.
# COST_ROUNDS=N (default 1) measures the layouts N times, every other round in
# the opposite order, and reports the sums (RSS: the mean).
#
# Exit status: 0 when measured (missed goals are reported, not failed),
# 1 when the measurement itself could not be made.
set -euo pipefail

binary=$(realpath "$1")
firstframe=$(realpath "$2")
floor=${3:+$(realpath "$3")}
seconds=${COST_SECONDS:-120}
rounds=${COST_ROUNDS:-1}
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
thread_ns() {  # "TID NS" per thread now alive: its time on a CPU; no fork
    local file ns rest tid
    for file in /proc/"$1"/task/*/schedstat; do
        { read -r ns rest <"$file"; } 2>/dev/null || continue
        tid=${file%/schedstat}
        echo "${tid##*/} $ns"
    done
}
# Samples thread_ns of $1 into $2 until ended, so that a thread that ends
# before the last read still counts.
watch_threads() {
    while :; do
        thread_ns "$1" >>"$2"
        sleep "${COST_SAMPLE_SECONDS:-0.5}"
    done
}
# Time on a CPU over the span of every thread seen, nanoseconds, from the
# files of thread_ns at the start, in between and at the end: a thread there
# at the start counts from its count then, a later one from zero, and one
# that ended with its last count read. A count that falls is a new thread
# under a reused id. Prints "NS SEEN GONE": threads seen, and of them ended.
span_ns() {  # START SAMPLES END
    awk -v start="$1" -v end="$3" '
        FILENAME == start { base[$1] = $2; cur[$1] = $2; next }
        FILENAME == end { alive[$1] = 1 }
        {
            if (($1 in cur) && $2 < cur[$1]) { done += cur[$1] - base[$1]; base[$1] = 0 }
            if (!($1 in base)) base[$1] = 0
            cur[$1] = $2
        }
        END {
            for (t in cur) { s += cur[t] - base[t]; seen++; if (!(t in alive)) gone++ }
            printf "%d %d %d\n", done + s, seen, gone + 0
        }' "$1" "$2" "$3"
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
# The children of the root window, the top one first.
top_windows() { xwininfo -root -children | awk '$1 ~ /^0x[0-9a-f]+$/ {print $1}'; }
viewable() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
# xclock runs without the window manager (override-redirect), so that it can
# be raised above a full-screen window; such a window carries no name, so it
# is the one window that its start added.
new_window() {  # windows before → the viewable one added since
    local id
    for id in $(top_windows); do
        grep -qxF "$id" <<<"$1" && continue
        viewable "$id" && { echo "$id"; return 0; }
    done
    return 1
}
on_top() {  # window: the top viewable child of the root
    local id
    for id in $(top_windows); do
        viewable "$id" || continue
        (( id == $1 )); return
    done
    return 1
}

# --- CPU and memory, one layout at a time ------------------------------------
declare -A result
add() { result[$1]=$(awk -v a="${result[$1]:-0}" -v b="$2" 'BEGIN {printf "%.17g", a + b}'); }
measure() {  # layout: compact, full, fullscreen-countdown, fullscreen-schultag, zoom2-compact; +signal
    local name=$1 layout=${1%+signal} args=() stored=()
    local settings=$XDG_CONFIG_HOME/Klingelwerk/Klingelwerk.conf
    rm -f "$settings"
    case $layout in
    fullscreen-*) args=(--fullscreen) ;;
    zoom2-*) stored+=(zoom=2) ;;
    esac
    [[ $name == "$layout" ]] || stored+=(lessonSignal=true)
    if (( ${#stored[@]} )); then
        mkdir -p "${settings%/*}"
        printf '[General]\n' >"$settings"
        printf '%s\n' "${stored[@]}" >>"$settings"
    fi
    local before clock_win
    before=$(top_windows)
    xclock -digital -update 1 -geometry +0+0 -xrm 'xclock.overrideRedirect: true' >>"$tmp/xclock.log" 2>&1 &
    local clock=$!
    pids+=($clock)
    wait_for 20 new_window "$before" || fail "no xclock window ($(cat "$tmp/xclock.log"))"
    clock_win=$(new_window "$before")
    "${offline[@]}" "$binary" "${app_args[@]}" "${args[@]}" >>"$tmp/app.log" 2>&1 &
    local app=$!
    pids+=($app)

    wait_for 20 one_window '^Klingelwerk$' || fail "no Klingelwerk window ($(cat "$tmp/app.log"))"
    local win w h
    win=$(windows '^Klingelwerk$')
    case $layout in
    strip)
        wait_for 5 has_width "$win" 680 || fail "compact window is $(size "$win"), not 680 wide"
        xdotool windowactivate --sync "$win" key --clearmodifiers ctrl+3
        wait_for 5 has_width "$win" 420 || fail "Ctrl+3 did not make the strip: $(size "$win")"
        read -r w h <<<"$(size "$win")"
        [[ $h -eq 56 ]] || fail "the strip is ${w} × ${h}, not 420 × 56"
        local bar=0
        ;;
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
    result[$name.window]="${w} × ${h} (content ${w} × $(( h - bar )), menu bar ${bar})"

    # Past the start-up and the first, failing synchronisation.
    sleep 3
    xdotool windowraise "$clock_win"
    wait_for 5 on_top "$clock_win" || fail "xclock is not above the Klingelwerk window"
    local t0 t1 a0 a1 c0 c1 x0 x1 threads=$tmp/threads.$name watchers=()
    t0=$(date +%s.%N)
    a0=$(ticks "$app"); c0=$(ticks "$clock"); x0=$(ticks "$xvfb")
    thread_ns "$app" >"$threads.app.start"; thread_ns "$clock" >"$threads.clock.start"
    : >"$threads.app"; : >"$threads.clock"
    watch_threads "$app" "$threads.app" &
    watchers+=($!)
    watch_threads "$clock" "$threads.clock" &
    watchers+=($!)
    pids+=("${watchers[@]}")
    sleep "$seconds"
    a1=$(ticks "$app"); c1=$(ticks "$clock"); x1=$(ticks "$xvfb")
    thread_ns "$app" >"$threads.app.end"; thread_ns "$clock" >"$threads.clock.end"
    t1=$(date +%s.%N)
    kill "${watchers[@]}"
    wait "${watchers[@]}" 2>/dev/null || true
    local span an cn app_threads gone
    span=$(awk -v a="$t0" -v b="$t1" 'BEGIN {printf "%.2f", b - a}')
    kill -0 "$app" 2>/dev/null || fail "Klingelwerk ended during the run"
    [[ $(size "$win" | awk '{print $1}') == "$w" ]] || fail "the window changed size during the run"
    on_top "$clock_win" || fail "xclock was covered during the run"
    read -r an app_threads gone <<<"$(span_ns "$threads.app.start" "$threads.app" "$threads.app.end")"
    read -r cn _ <<<"$(span_ns "$threads.clock.start" "$threads.clock" "$threads.clock.end")"
    (( cn > 0 )) || fail "xclock took no time on a CPU: it did not draw"
    result[$name.threads]="$app_threads threads, $gone of them ended"

    # Summed over the rounds; the memory of the last round, and RSS also summed.
    add "$name.rounds" 1
    add "$name.span" "$span"
    add "$name.app.ticks" $(( a1 - a0 ))
    add "$name.app.nsum" "$an"
    add "$name.clock.ticks" $(( c1 - c0 ))
    add "$name.clock.nsum" "$cn"
    add "$name.xvfb.ticks" $(( x1 - x0 ))
    add "$name.app.rsssum" "$(awk '/^Rss:/ {print $2}' "/proc/$app/smaps_rollup")"
    result[$name.app.pss]=$(pss_kb "$app")
    result[$name.app.mem]=$(rss_private "$app")
    result[$name.clock.pss]=$(pss_kb "$clock")
    result[$name.clock.mem]=$(rss_private "$clock")

    # The floor is the same with the signal on.
    if [[ -n $floor && $name == "$layout" && ( $layout == compact || $layout == full || $layout == fullscreen-* ) ]]; then
        local size=(680 362) logo=()
        # The full layout draws the logo; the compact one does not.
        [[ $layout == full ]] && size=(1080 880) logo=("$(dirname "$binary")/../share/klingelwerk/kvl-logo.svg")
        [[ $layout == fullscreen-* ]] && size=("$screen_w" "$screen_h") logo=(--fullscreen)
        "${offline[@]}" "$floor" "${size[@]}" "${logo[@]}" >>"$tmp/floor.log" 2>&1 &
        local bare=$!
        pids+=($bare)
        wait_for 20 one_window '^bench_floor$' || fail "no bench_floor window ($(cat "$tmp/floor.log"))"
        sleep 3
        result[$name.floor.rss]=$(awk '/^Rss:/ {print $2}' "/proc/$bare/smaps_rollup")
        result[$name.floor.size]="${size[0]} × ${size[1]}"
        if [[ $layout == fullscreen-* ]]; then
            # The same span as the program's, so that the two compare.
            local f0 f1 ft0 ft1
            ft0=$(date +%s.%N); f0=$(sched_ns "$bare")
            sleep "$seconds"
            f1=$(sched_ns "$bare"); ft1=$(date +%s.%N)
            result[$name.floor.ns]=$(percent $(( f1 - f0 )) 1000000000 \
                "$(awk -v a="$ft0" -v b="$ft1" 'BEGIN {printf "%.2f", b - a}')")
        fi
        kill "$bare"
        wait "$bare" 2>/dev/null || true
    fi

    if [[ ${COST_PROFILE:-0} == 1 ]] && command -v perf >/dev/null; then
        # After the measurement, so that the profiler's own cost stays out of it.
        perf record -q -g -p "$app" -o "$tmp/perf.$name" -- sleep 30 >/dev/null 2>&1 || true
        result[$name.profile]=$(perf report -q --stdio --no-children --sort dso,symbol \
            -g none -i "$tmp/perf.$name" 2>/dev/null | grep -v '^$' | head -25 || true)
    fi

    kill "$app" "$clock"
    wait "$app" "$clock" 2>/dev/null || true
    wait_for 5 sh -c "! xdotool search --onlyvisible --name '^Klingelwerk\$' | grep -q ." \
        || fail "the Klingelwerk window stayed"
    rm -f "$XDG_RUNTIME_DIR/klingelwerk.socket"
}

echo "Klingelwerk against xclock -digital -update 1, ${seconds} s per layout, screen $screen, display $DISPLAY${offline:+, offline namespace}${COST_SCHOOL:+, school file $COST_SCHOOL}"
# Every other round in the opposite order, so that a drift of the machine's
# load falls on both sides of a comparison alike.
for (( round = 0; round < rounds; round++ )); do
    order=("${layouts[@]}")
    if (( round % 2 )); then
        order=()
        for (( i = ${#layouts[@]} - 1; i >= 0; i-- )); do order+=("${layouts[i]}"); done
    fi
    for layout in "${order[@]}"; do measure "$layout"; done
done
for layout in "${layouts[@]}"; do
    span=${result[$layout.span]}
    result[$layout.app.cpu]=$(percent "${result[$layout.app.ticks]}" "$hz" "$span")
    result[$layout.app.ns]=$(percent "${result[$layout.app.nsum]}" 1000000000 "$span")
    result[$layout.app.rss]=$(awk -v s="${result[$layout.app.rsssum]}" -v n="${result[$layout.rounds]}" \
        'BEGIN {printf "%d", s / n}')
    result[$layout.clock.cpu]=$(percent "${result[$layout.clock.ticks]}" "$hz" "$span")
    result[$layout.clock.ns]=$(percent "${result[$layout.clock.nsum]}" 1000000000 "$span")
    result[$layout.xvfb.cpu]=$(percent "${result[$layout.xvfb.ticks]}" "$hz" "$span")
    result[$layout.span]=$(awk -v s="$span" 'BEGIN {printf "%.2f", s}')
done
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
    echo "$layout layout: window ${result[$layout.window]}, measured over ${result[$layout.span]} s$( (( rounds > 1 )) && echo " in $rounds rounds") (last: ${result[$layout.threads]})"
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
    off=${layout%+signal}
    if [[ $off != "$layout" && -n ${result[$off.app.ns]:-} ]]; then
        signal_ratio=$(awk -v on="${result[$layout.app.ns]}" -v off="${result[$off.app.ns]}" \
            'BEGIN {if (off > 0) printf "%.3f", on / off; else print "inf"}')
        # The same against xclock's in each span, which takes out a change of the machine's load.
        signal_relative=$(awk -v on="${result[$layout.app.ns]}" -v off="${result[$off.app.ns]}" \
            -v con="${result[$layout.clock.ns]}" -v coff="${result[$off.clock.ns]}" \
            'BEGIN {if (off > 0 && con > 0) printf "%.3f", (on / con) / (off / coff); else print "inf"}')
        signal_rss=$(( ${result[$layout.app.rss]} - ${result[$off.app.rss]} ))
        v6=$(verdict "$signal_ratio" 1.05); v7=$(verdict "$signal_rss" 2048)
        printf '  signal on against %s: CPU %s × (scheduler; %s × measured against xclock), RSS %+.1f MB\n' \
            "$off" "$signal_ratio" "$signal_relative" "$(awk -v k="$signal_rss" 'BEGIN {print k / 1024}')"
        echo "  goals: CPU <= 1.05 × without: $v6; RSS <= 2 MB more: $v7"
        for v in "$v6" "$v7"; do [[ $v == ok ]] || missed=1; done
    fi
done
if [[ -n ${result[strip.app.ns]:-} && -n ${result[compact.app.ns]:-} ]]; then
    # The scheduler's counts of both windows, each against the xclock beside it.
    strip_ratio=$(awk -v s="${result[strip.app.ns]}" -v sc="${result[strip.clock.ns]}" \
        -v c="${result[compact.app.ns]}" -v cc="${result[compact.clock.ns]}" \
        'BEGIN {if (sc > 0 && cc > 0 && c > 0) printf "%.2f", (s / sc) / (c / cc); else print "inf"}')
    v6=$(verdict "${result[strip.app.ns]}" "${result[compact.app.ns]}")
    [[ $v6 == ok ]] || missed=1
    echo
    echo "strip against compact: ${result[strip.app.ns]} % against ${result[compact.app.ns]} % of one core (scheduler); against each one's xclock ${strip_ratio} × the compact window's share"
    echo "  goal: strip <= compact: $v6"
fi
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
