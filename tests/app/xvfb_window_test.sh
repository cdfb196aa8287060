#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the real program in a private X server with a window manager and checks
# what the window manager sees. Usage: xvfb_window_test.sh CASE KLINGELWERK_BINARY
# Each run has its own display (Xvfb picks a free number), home, settings and
# runtime directory, so runs may go in parallel and never touch the user's.
set -euo pipefail

case_name=$1
binary=$2

fail() { echo "FAIL ($case_name): $*" >&2; exit 1; }

# shellcheck source=../../tools/xsession.sh
source "$(dirname "$0")/../../tools/xsession.sh"
xsession_start 1600x1200
# The system configuration folders too: nothing of this machine's /etc/xdg.
export XDG_CONFIG_DIRS="$tmp/xdg"

# --- helpers ----------------------------------------------------------------
# Starts the program in the background; its pid in $app.
start_app() {
    local bin=${1:-$binary}
    "${offline[@]}" "$bin" >>"$tmp/app.log" 2>&1 &
    app=$!
    pids+=($app)
}
# The shell reaps its children as they end, so an ended one is gone.
app_ended() { ! kill -0 "$1" 2>/dev/null; }

# The client windows named exactly "Klingelwerk" that are mapped.
windows() { xdotool search --onlyvisible --name '^Klingelwerk$' 2>/dev/null || true; }
one_window() { [[ $(windows | wc -l) -eq 1 ]]; }
window_id() { windows | head -n1; }

geometry() {  # prints "x y width height" of the client area, root coordinates
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
        /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}'
}
net_state() { xprop -id "$1" _NET_WM_STATE; }
above() { net_state "$1" | grep -q _NET_WM_STATE_ABOVE; }
not_above() { ! above "$1"; }
has_width() { [[ $(geometry "$1" | awk '{print $3}') == "$2" ]]; }

# The menu bar sits above the 680 × 362 content; a sane bar is 1 to 60 high.
check_content() {  # id width height
    local g w h
    g=$(geometry "$1"); w=$(echo "$g" | awk '{print $3}'); h=$(echo "$g" | awk '{print $4}')
    [[ $w -eq $2 ]] || fail "width $w, wanted $2"
    (( h > $3 && h <= $3 + 60 )) || fail "height $h, wanted $3 plus a menu bar"
    # Fixed: the size hints pin minimum and maximum to the current size.
    local hints
    hints=$(xprop -id "$1" WM_NORMAL_HINTS)
    grep -q "program specified minimum size: $w by $h" <<<"$hints" || fail "minimum size: $hints"
    grep -q "program specified maximum size: $w by $h" <<<"$hints" || fail "maximum size: $hints"
}

write_settings() {
    mkdir -p "$XDG_CONFIG_HOME/Klingelwerk"
    printf '[General]\n%s\n' "$@" >"$XDG_CONFIG_HOME/Klingelwerk/Klingelwerk.conf"
}

# A copy of the program with its own data directory, laid out as installed.
install_copy() {  # calendar text
    mkdir -p "$tmp/prefix/bin" "$tmp/prefix/share/klingelwerk"
    cp "$binary" "$tmp/prefix/bin/klingelwerk"
    printf '%s' "$1" >"$tmp/prefix/share/klingelwerk/calendar.json"
    echo "$tmp/prefix/bin/klingelwerk"
}

wait_window() {
    wait_for 20 one_window || fail "no window appeared ($(cat "$tmp/app.log"))"
    win=$(window_id)
    # The bridge runs a moment after the window maps; the size hints settle then.
    wait_for 5 sh -c "xprop -id $win WM_NORMAL_HINTS | grep -q 'maximum size'" || true
}

expect_exit() {  # pid status
    wait_for 15 app_ended "$1" || fail "the program did not end"
    local status=0
    wait "$1" || status=$?
    [[ $status == "$2" ]] || fail "exit status $status, wanted $2"
}

# --- cases ------------------------------------------------------------------
case $case_name in
window)
    start_app
    wait_window
    check_content "$win" 680 362
    not_above "$win" || fail "unpinned window is above others"
    ! xprop -id "$win" _NET_WM_ALLOWED_ACTIONS | grep -q MAXIMIZE || fail "window can be maximised"
    # Centred on the 1600 × 1200 screen (the frame adds a title bar).
    read -r x y w h <<<"$(geometry "$win")"
    (( ${x} + w / 2 >= 790 && x + w / 2 <= 810 )) || fail "not centred horizontally: x=$x"
    (( y + h / 2 >= 580 && y + h / 2 <= 625 )) || fail "not centred vertically: y=$y"
    # Ctrl+Q ends the program normally.
    xdotool windowactivate --sync "$win" key --clearmodifiers ctrl+q
    expect_exit "$app" 0
    ;;
close)
    start_app
    wait_window
    wmctrl -c Klingelwerk
    expect_exit "$app" 0
    ;;
pinned)
    write_settings 'pinned=true'
    start_app
    wait_window
    wait_for 5 above "$win" || fail "pinned window is not above others: $(net_state "$win")"
    check_content "$win" 680 362
    ;;
pin-toggle)
    # The pin toggle, which has the focus after activation, on a shown window.
    start_app
    wait_window
    read -r x0 y0 _ _ <<<"$(geometry "$win")"
    xdotool windowactivate --sync "$win"
    xdotool key space
    wait_for 5 above "$win" || fail "pinning did not raise the window: $(net_state "$win")"
    xdotool key space
    wait_for 5 not_above "$win" || fail "unpinning kept the window above: $(net_state "$win")"
    one_window || fail "the window did not stay mapped"
    read -r x1 y1 _ _ <<<"$(geometry "$win")"
    [[ "$x1 $y1" == "$x0 $y0" ]] || fail "pinning moved the window from $x0,$y0 to $x1,$y1"
    ;;
layout)
    start_app
    wait_window
    read -r x0 y0 _ _ <<<"$(geometry "$win")"
    # Activation focuses the first control, the pin toggle; the layout button
    # "Schultag" is the next Tab stop.
    xdotool windowactivate --sync "$win"
    xdotool key Tab space
    wait_for 5 has_width "$win" 1080 || fail "the full layout did not widen the window"
    check_content "$win" 1080 880
    read -r x1 y1 _ _ <<<"$(geometry "$win")"
    [[ "$x1 $y1" == "$x0 $y0" ]] || fail "top-left moved from $x0,$y0 to $x1,$y1"
    xdotool key space
    wait_for 5 has_width "$win" 680 || fail "the compact layout did not narrow the window"
    check_content "$win" 680 362
    read -r x2 y2 _ _ <<<"$(geometry "$win")"
    [[ "$x2 $y2" == "$x0 $y0" ]] || fail "top-left moved from $x0,$y0 to $x2,$y2"
    ;;
drag)
    # A drag on an empty part of the header, right of the controls, moves the window.
    start_app
    wait_window
    read -r x0 y0 _ _ <<<"$(geometry "$win")"
    xdotool mousemove $(( x0 + 620 )) $(( y0 + 45 )) sleep 0.2 mousedown 1 sleep 0.2 \
        mousemove $(( x0 + 680 )) $(( y0 + 100 )) sleep 0.2 \
        mousemove $(( x0 + 720 )) $(( y0 + 145 )) sleep 0.2 mouseup 1
    wait_for 5 sh -c "xwininfo -id $win | grep -q 'Absolute upper-left X: *$(( x0 + 100 ))\$'" \
        || fail "the window did not follow the drag: $(geometry "$win"), was at $x0,$y0"
    read -r _ y1 _ _ <<<"$(geometry "$win")"
    [[ $y1 == $(( y0 + 100 )) ]] || fail "dragged to y $y1, wanted $(( y0 + 100 ))"
    ;;
reopen)
    start_app
    first=$app
    wait_window
    xdotool windowminimize --sync "$win"
    # The second start's own calendar is broken: it must not matter.
    start_app "$(install_copy '{"broken":')"
    expect_exit "$app" 0
    wait_for 5 one_window || fail "the first window did not come back"
    [[ $(window_id) == "$win" ]] || fail "a second window appeared"
    app_ended "$first" && fail "the first instance ended"
    ;;
together)
    # Two starts at the same moment: one runs, the other hands over and ends.
    start_app
    a=$app
    start_app
    b=$app
    wait_window
    wait_for 10 sh -c "! kill -0 $a 2>/dev/null || ! kill -0 $b 2>/dev/null" \
        || fail "both starts kept running"
    if app_ended "$a"; then expect_exit "$a" 0; else expect_exit "$b" 0; fi
    sleep 0.5
    one_window || fail "$(windows | wc -l) windows"
    ;;
stale)
    # A run killed outright leaves its socket file behind; it must not keep
    # the next start from running.
    start_app
    wait_window
    kill -KILL "$app"
    wait "$app" 2>/dev/null || true
    [[ -S $XDG_RUNTIME_DIR/klingelwerk.socket ]] || fail "no socket file was left behind"
    wait_for 5 sh -c '! xdotool search --onlyvisible --name "^Klingelwerk\$" | grep -q .' \
        || fail "the killed window stayed"
    start_app
    wait_window
    ;;
broken | broken-school)
    if [[ $case_name == broken ]]; then
        start_app "$(install_copy '[{"Name": "Sommerferien"}]')"
    else
        mkdir -p "$XDG_CONFIG_HOME/klingelwerk"
        printf '{"State": "XY"}' >"$XDG_CONFIG_HOME/klingelwerk/school.json"
        start_app
    fi
    wait_for 20 sh -c "xdotool search --onlyvisible --name '^Klingelwerk\$' | grep -q ." \
        || fail "no alert appeared"
    # Return takes the alert's one default button.
    for (( i = 0; i < 20; i++ )); do
        alert=$(window_id)
        [[ -n $alert ]] && xdotool windowactivate --sync "$alert" key Return 2>/dev/null || true
        wait_for 1 app_ended "$app" && break
    done
    expect_exit "$app" 1
    ;;
second-school)
    # Set up only by files in the system folder, as an admin rolls it out.
    mkdir -p "$XDG_CONFIG_DIRS/klingelwerk"
    printf '%s' '{"State": "BY", "Periods": [
        {"Name": "1. Stunde", "Start": "08:00", "End": "08:45"},
        {"Name": "2. Stunde", "Start": "08:45", "End": "09:30"}],
        "SummerEveEnd": "08:45", "MinistryHost": "www.km.bayern.de"}' \
        >"$XDG_CONFIG_DIRS/klingelwerk/school.json"
    start_app
    wait_window
    app_ended "$app" && fail "the program ended"
    ;;
*)
    fail "unknown case"
    ;;
esac
echo "PASS ($case_name)"
