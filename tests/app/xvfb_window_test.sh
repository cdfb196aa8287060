#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the real program in a private X server with a window manager and checks
# what the window manager sees.
# Usage: xvfb_window_test.sh CASE KLINGELWERK_BINARY [SCREEN_SIZE]
# Each run has its own display (Xvfb picks a free number), home, settings and
# runtime directory, so runs may go in parallel and never touch the user's.
set -euo pipefail

case_name=$1
binary=$2
screen_size=${3:-1600x1200}
screen_w=${screen_size%x*}
screen_h=${screen_size#*x}

fail() { echo "FAIL ($case_name): $*" >&2; exit 1; }

# shellcheck source=../../tools/xsession.sh
source "$(dirname "$0")/../../tools/xsession.sh"
xsession_start "$screen_size"
# The system configuration folders too: nothing of this machine's /etc/xdg.
export XDG_CONFIG_DIRS="$tmp/xdg"
# And the state folder, where a good start keeps its configuration.
export XDG_STATE_HOME="$tmp/state"

# --- helpers ----------------------------------------------------------------
# Starts the program in the background; its pid in $app.
start_app() {  # [binary [arguments...]]
    local bin=${1:-$binary}
    (( $# )) && shift
    "${offline[@]}" "$bin" "$@" >>"$tmp/app.log" 2>&1 &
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
# The geometry once it has stopped changing: the window manager may still be
# framing and placing the window (after a resize) when the first change shows.
steady_geometry() {  # id
    local last now i
    last=$(geometry "$1")
    for (( i = 0; i < 25; i++ )); do
        sleep 0.3
        now=$(geometry "$1")
        [[ $now == "$last" ]] && break
        last=$now
    done
    echo "$last"
}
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

# The frame (title bar and borders) of a window as "left right top bottom".
frame_extents() {
    xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | tr -d ,
}
# The whole window, frame included, lies on the screen.
whole_on_screen() {  # id
    local x y w h l r t b
    read -r x y w h <<<"$(geometry "$1")"
    read -r l r t b <<<"$(frame_extents "$1")"
    (( x - l >= 0 && y - t >= 0 && x + w + r <= screen_w && y + h + b <= screen_h ))
}
covers_screen() {
    [[ $(geometry "$1") == "0 0 $screen_w $screen_h" ]] &&
        net_state "$1" | grep -q _NET_WM_STATE_FULLSCREEN
}
windowed() { ! net_state "$1" | grep -q _NET_WM_STATE_FULLSCREEN && has_width "$1" "$2"; }
# No maximise function or button in the Motif hints, and none allowed by the
# window manager.
no_maximise() {
    local hints functions decorations
    hints=$(xprop -id "$1" _MOTIF_WM_HINTS | sed -n 's/.*= *//p' | tr -d ,)
    read -r _ functions decorations _ <<<"$hints"
    [[ -n $functions ]] || fail "no Motif hints"
    (( (functions & 0x10) == 0 && (decorations & 0x40) == 0 )) || fail "Motif hints allow maximising: $hints"
    ! xprop -id "$1" _NET_WM_ALLOWED_ACTIONS | grep -q MAXIMIZE || fail "window can be maximised"
}
settings_file() { echo "$XDG_CONFIG_HOME/Klingelwerk/Klingelwerk.conf"; }
quit_app() {
    xdotool windowactivate --sync "$win" key --clearmodifiers ctrl+q
    expect_exit "$app" 0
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
    no_maximise "$win"
    ;;
pin-holds)
    # The window manager drops the pinned window's ABOVE: it is set again. Put
    # above the others by the window manager while unpinned, the pin shows it;
    # a window manager that will not keep it above unpins it.
    write_settings 'pinned=true'
    start_app
    wait_window
    wait_for 5 above "$win" || fail "pinned window is not above others: $(net_state "$win")"
    sleep 1.2  # the level the program asked for has come
    wmctrl -i -r "$win" -b remove,above
    wait_for 5 not_above "$win" || true
    wait_for 5 above "$win" || fail "the dropped ABOVE was not set again: $(net_state "$win")"
    sleep 0.5
    above "$win" || fail "ABOVE went again"
    grep -qx 'pinned=true' "$(settings_file)" || fail "the pin changed: $(cat "$(settings_file)")"
    # Dropped again and again: the program stops asking, and the pin says so.
    for (( i = 0; i < 6; i++ )); do
        wait_for 3 above "$win" || break
        wmctrl -i -r "$win" -b remove,above
        sleep 0.3
    done
    wait_for 5 grep -qx 'pinned=false' "$(settings_file)" \
        || fail "the pin still shows a window that is not above: $(cat "$(settings_file)")"
    sleep 0.5
    not_above "$win" || fail "unpinned, yet above: $(net_state "$win")"
    # Put above by the window manager: pinned, and kept so.
    sleep 1.2
    wmctrl -i -r "$win" -b add,above
    wait_for 5 grep -qx 'pinned=true' "$(settings_file)" \
        || fail "the pin does not show the window above: $(cat "$(settings_file)")"
    sleep 0.5
    above "$win" || fail "the window did not stay above: $(net_state "$win")"
    ;;
layout)
    start_app
    wait_window
    read -r x0 y0 _ _ <<<"$(steady_geometry "$win")"
    # Activation focuses the first control, the pin toggle; the layout button
    # "Schultag" is the next Tab stop.
    xdotool windowactivate --sync "$win"
    xdotool key Tab space
    wait_for 5 has_width "$win" 1080 || fail "the full layout did not widen the window"
    check_content "$win" 1080 880
    # The centred compact window leaves no room below for the full layout: the
    # window moves up just as far as needed, the left edge stays.
    # The move follows the resize once the window manager has answered.
    wait_for 5 whole_on_screen "$win" || fail "the full layout runs off the screen: $(geometry "$win")"
    read -r x1 y1 _ h1 <<<"$(steady_geometry "$win")"
    read -r _ _ _ b <<<"$(frame_extents "$win")"
    [[ $x1 == "$x0" ]] || fail "left edge moved from $x0 to $x1"
    (( y1 < y0 && y1 + h1 + b == screen_h )) || fail "moved from $y0 to $y1, bottom $(( y1 + h1 + b ))"
    xdotool key space
    wait_for 5 has_width "$win" 680 || fail "the compact layout did not narrow the window"
    check_content "$win" 680 362
    # The compact layout comes back where it was before the round trip.
    read -r x2 y2 _ _ <<<"$(steady_geometry "$win")"
    [[ "$x2 $y2" == "$x0 $y0" ]] || fail "compact came back at $x2,$y2, not at $x0,$y0"
    ;;
layout-place)
    # Round trips between the layouts, and through full screen with a layout
    # switch there: each layout comes back where it was, on a projector too
    # (where the full layout is scaled down and put at the top).
    start_app
    wait_window
    read -r x0 y0 _ _ <<<"$(steady_geometry "$win")"
    xdotool windowactivate --sync "$win" key --clearmodifiers ctrl+t
    wait_for 5 sh -c "! xwininfo -id $win | grep -q 'Width: *680\$'" || fail "no full layout"
    wait_for 5 whole_on_screen "$win" || fail "full layout off the screen: $(geometry "$win")"
    read -r x1 y1 _ _ <<<"$(steady_geometry "$win")"
    xdotool key --clearmodifiers ctrl+t
    wait_for 5 has_width "$win" 680 || fail "no compact layout"
    read -r x y _ _ <<<"$(steady_geometry "$win")"
    [[ "$x $y" == "$x0 $y0" ]] || fail "compact came back at $x,$y, not at $x0,$y0"
    xdotool key --clearmodifiers ctrl+t
    wait_for 5 sh -c "! xwininfo -id $win | grep -q 'Width: *680\$'" || fail "no full layout again"
    read -r x y _ _ <<<"$(steady_geometry "$win")"
    [[ "$x $y" == "$x1 $y1" ]] || fail "full came back at $x,$y, not at $x1,$y1"
    # Full screen in the full layout, left in the compact one, and back. Ctrl+T
    # switches the projector's variant there; Ctrl+1 and Ctrl+2 the layout the
    # window comes back in.
    for step in "ctrl+1 $x0 $y0" "ctrl+2 $x1 $y1"; do
        read -r key step <<<"$step"
        xdotool key F11
        wait_for 5 covers_screen "$win" || fail "F11 did not enter full screen"
        xdotool key --clearmodifiers "$key"
        sleep 0.5
        xdotool key Escape
        wait_for 5 sh -c "! xprop -id $win _NET_WM_STATE | grep -q FULLSCREEN" || fail "Esc did not leave"
        sleep 1.2  # any late move of the window manager or the program has come
        read -r x y _ _ <<<"$(steady_geometry "$win")"
        [[ "$x $y" == "$step" ]] || fail "after full screen at $x,$y, not at $step (compact $x0,$y0, full $x1,$y1)"
    done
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
strip)
    # The strip: Ctrl+3 makes a 420 × 56 window without title or menu bar,
    # pinned, in the top right corner; it is moved by dragging it, comes back
    # there after the compact layout and after a new start, and its right
    # click offers the layouts.
    start_app
    wait_window
    read -r x0 y0 _ _ <<<"$(steady_geometry "$win")"
    xdotool windowactivate --sync "$win" key --clearmodifiers ctrl+3
    wait_for 5 has_width "$win" 420 || fail "Ctrl+3 did not make the strip: $(geometry "$win")"
    read -r x y w h <<<"$(steady_geometry "$win")"
    [[ $h == 56 ]] || fail "strip $w x $h, wanted 420 x 56"
    [[ $(frame_extents "$win") == "0 0 0 0" ]] || fail "the strip has a frame: $(frame_extents "$win")"
    (( x == screen_w - 16 - 420 && y == 16 )) || fail "strip at $x,$y, not in the top right corner"
    wait_for 5 above "$win" || fail "the strip is not pinned: $(net_state "$win")"
    xdotool mousemove $(( x + 40 )) $(( y + 28 )) sleep 0.2 mousedown 1 sleep 0.2 \
        mousemove $(( x - 60 )) $(( y + 128 )) sleep 0.2 \
        mousemove $(( x - 160 )) $(( y + 228 )) sleep 0.2 mouseup 1
    sx=$(( x - 200 )) sy=$(( y + 200 ))
    wait_for 5 sh -c "xwininfo -id $win | grep -q 'Absolute upper-left X: *$sx\$'" \
        || fail "the strip did not follow the drag: $(geometry "$win"), wanted $sx,$sy"
    read -r x y _ _ <<<"$(geometry "$win")"
    [[ "$x $y" == "$sx $sy" ]] || fail "strip dragged to $x,$y, wanted $sx,$sy"
    wait_for 5 grep -qx "stripPosition=@Point($sx $sy)" "$(settings_file)" \
        || fail "the strip's place was not stored: $(cat "$(settings_file)")"
    # Right click, the first item: "Kompakt", back where the compact window was.
    xdotool mousemove $(( sx + 40 )) $(( sy + 28 )) click 3 sleep 0.5 key Down Return
    wait_for 5 has_width "$win" 680 || fail "the strip's menu did not give the compact layout"
    read -r x y _ _ <<<"$(steady_geometry "$win")"
    [[ "$x $y" == "$x0 $y0" ]] || fail "compact came back at $x,$y, not at $x0,$y0"
    [[ $(frame_extents "$win") != "0 0 0 0" ]] || fail "the compact window has no frame"
    not_above "$win" || fail "the compact window took the strip's pin"
    check_content "$win" 680 362
    quit_app
    start_app
    wait_window
    xdotool windowactivate --sync "$win" key --clearmodifiers ctrl+3
    wait_for 5 has_width "$win" 420 || fail "Ctrl+3 after a new start did not make the strip"
    read -r x y _ _ <<<"$(steady_geometry "$win")"
    [[ "$x $y" == "$sx $sy" ]] || fail "the strip came back at $x,$y, not at $sx,$sy"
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
reopen-fullscreen)
    # A second start with --fullscreen (the projector's autostart while the
    # clock already runs) puts the running window in full screen.
    start_app
    first=$app
    wait_window
    start_app "$binary" --fullscreen
    expect_exit "$app" 0
    wait_for 5 covers_screen "$win" || fail "not in full screen: $(geometry "$win") $(net_state "$win")"
    [[ $(window_id) == "$win" ]] || fail "a second window appeared"
    app_ended "$first" && fail "the first instance ended"
    # A plain second start leaves full screen as it is.
    start_app
    expect_exit "$app" 0
    sleep 0.3
    covers_screen "$win" || fail "a plain second start left full screen"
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
silent)
    # A running instance that hangs (stopped here): the second start shows an
    # alert saying so, and ends with 1 once it is dismissed.
    start_app
    first=$app
    wait_window
    kill -STOP "$first"
    start_app
    second=$app
    wait_for 10 sh -c "[ \$(xdotool search --onlyvisible --name '^Klingelwerk\$' | wc -l) -ge 2 ]" \
        || fail "no alert appeared ($(cat "$tmp/app.log"))"
    grep -q "Klingelwerk läuft bereits, reagiert aber nicht" "$tmp/app.log" || fail "nothing on stderr"
    for (( i = 0; i < 20; i++ )); do
        for w in $(windows); do
            [[ $w == "$win" ]] && continue
            xdotool windowactivate --sync "$w" key Return 2>/dev/null || true
        done
        wait_for 1 app_ended "$second" && break
    done
    expect_exit "$second" 1
    kill -CONT "$first"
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
fit)
    # The full layout on a small projector screen is whole, scaled down.
    start_app
    wait_window
    whole_on_screen "$win" || fail "compact window off the screen: $(geometry "$win")"
    xdotool windowactivate --sync "$win" key --clearmodifiers ctrl+t
    wait_for 5 sh -c "! xwininfo -id $win | grep -q 'Width: *680\$'" \
        || fail "the full layout did not come: $(geometry "$win")"
    sleep 0.5
    whole_on_screen "$win" || fail "full layout off the screen: $(geometry "$win") frame $(frame_extents "$win")"
    read -r _ _ w h <<<"$(geometry "$win")"
    if (( screen_h < 1000 )); then
        (( w < 1080 && h < 880 )) || fail "full layout not scaled down: $w x $h"
    else
        check_content "$win" 1080 880
    fi
    no_maximise "$win"
    ;;
fullscreen)
    start_app "$binary" --fullscreen
    wait_window
    wait_for 5 covers_screen "$win" || fail "not in full screen: $(geometry "$win") $(net_state "$win")"
    xdotool windowactivate --sync "$win" key F11
    wait_for 5 windowed "$win" 680 || fail "F11 did not leave full screen: $(geometry "$win")"
    check_content "$win" 680 362
    whole_on_screen "$win" || fail "window off the screen after full screen: $(geometry "$win")"
    no_maximise "$win"
    # F11 again, the projector's other variant (Ctrl+T) in full screen, then Esc.
    xdotool key F11
    wait_for 5 covers_screen "$win" || fail "F11 did not enter full screen"
    xdotool key --clearmodifiers ctrl+t
    sleep 0.5
    covers_screen "$win" || fail "the variant switch left full screen"
    xdotool key Escape
    wait_for 5 sh -c "! xprop -id $win _NET_WM_STATE | grep -q FULLSCREEN" \
        || fail "Esc did not leave full screen: $(net_state "$win")"
    # Ctrl+T switched the projector's variant, not the window's layout: it
    # comes back compact and whole on the screen.
    wait_for 5 windowed "$win" 680 || fail "not the compact layout after Esc: $(geometry "$win")"
    wait_for 5 whole_on_screen "$win" || fail "window off the screen: $(geometry "$win")"
    ;;
fullscreen-place)
    # Leaving full screen, the window comes back to its place, every time.
    start_app
    wait_window
    sleep 1.2  # the window manager has framed and placed it
    read -r x0 y0 _ _ <<<"$(geometry "$win")"
    for leave in F11 Escape F11; do
        xdotool windowactivate --sync "$win" key F11
        wait_for 5 covers_screen "$win" || fail "F11 did not enter full screen"
        xdotool key "$leave"
        wait_for 5 windowed "$win" 680 || fail "$leave did not leave full screen: $(geometry "$win")"
        sleep 1.2  # any late move of the window manager or the program has come
        read -r x y _ _ <<<"$(geometry "$win")"
        [[ "$x $y" == "$x0 $y0" ]] || fail "after $leave at $x,$y, not at $x0,$y0"
    done
    ;;
zoom)
    start_app
    wait_window
    xdotool windowactivate --sync "$win" key --clearmodifiers ctrl+equal
    wait_for 5 has_width "$win" 850 || fail "Ctrl+= did not zoom to 1.25: $(geometry "$win")"
    xdotool key --clearmodifiers ctrl+plus
    wait_for 5 has_width "$win" 1020 || fail "Ctrl++ did not zoom to 1.5: $(geometry "$win")"
    xdotool key --clearmodifiers ctrl+KP_Add
    wait_for 5 has_width "$win" 1360 || fail "Ctrl+keypad + did not zoom to 2: $(geometry "$win")"
    check_content "$win" 1360 724
    whole_on_screen "$win" || fail "zoomed window off the screen: $(geometry "$win")"
    xdotool key --clearmodifiers ctrl+minus
    wait_for 5 has_width "$win" 1020 || fail "Ctrl+- did not zoom out: $(geometry "$win")"
    grep -qx 'zoom=1.5' "$(settings_file)" || fail "zoom not stored: $(cat "$(settings_file)")"
    quit_app
    start_app
    wait_window
    check_content "$win" 1020 543
    xdotool windowactivate --sync "$win" key --clearmodifiers ctrl+0
    wait_for 5 has_width "$win" 680 || fail "Ctrl+0 did not return to 1"
    ;;
place)
    start_app
    wait_window
    xdotool windowmove --sync "$win" 37 53
    sleep 0.2
    read -r x0 y0 _ _ <<<"$(geometry "$win")"
    wait_for 5 grep -q '^windowPosition=' "$(settings_file)" || fail "place not stored"
    grep -qx 'windowScreen=screen' "$(settings_file)" || fail "screen not stored: $(cat "$(settings_file)")"
    sleep 0.6  # the last move has been written
    quit_app
    start_app
    wait_window
    read -r x1 y1 _ _ <<<"$(geometry "$win")"
    [[ "$x1 $y1" == "$x0 $y0" ]] || fail "came back at $x1,$y1, not at $x0,$y0"
    ;;
place-off)
    # Stored far off the screen (a projector with a larger screen before):
    # centred instead.
    write_settings 'windowPosition=@Point(5000 4000)' 'windowScreen=screen'
    start_app
    wait_window
    read -r x y w h <<<"$(geometry "$win")"
    (( x + w / 2 >= screen_w / 2 - 10 && x + w / 2 <= screen_w / 2 + 10 )) || fail "not centred: x=$x"
    whole_on_screen "$win" || fail "off the screen: $x $y"
    ;;
screen)
    # A screen that is not there: the primary one, and a warning.
    start_app "$binary" --screen HDMI-9
    wait_window
    whole_on_screen "$win" || fail "off the screen: $(geometry "$win")"
    grep -q 'Einen Bildschirm „HDMI-9“ gibt es nicht.*Vorhanden: screen' "$tmp/app.log" \
        || fail "no warning: $(cat "$tmp/app.log")"
    quit_app
    # The screen by its name: no warning.
    : >"$tmp/app.log"
    start_app "$binary" --screen=screen
    wait_window
    ! grep -q Bildschirm "$tmp/app.log" || fail "warning for a known screen: $(cat "$tmp/app.log")"
    ;;
screen-names | screen-added)
    # A notebook's screen on the left and a projector to its right, as two
    # monitors of the one X screen (RandR 1.5), before the start or after.
    split_screen() {
        xrandr --setmonitor NOTEBOOK 1920/340x1080/190+0+0 screen >/dev/null
        xrandr --setmonitor BEAMER 1280/2000x800/1250+1920+0 none >/dev/null
    }
    on_beamer() {  # id: full screen on the projector
        [[ $(geometry "$1") == "1920 0 1280 800" ]] && net_state "$1" | grep -q FULLSCREEN
    }
    if [[ $case_name == screen-names ]]; then
        split_screen
        out=$("$binary" --list-screens)
        expected='Bildschirm 1: 1920 × 1080 bei 0, 0, Hauptbildschirm
  --screen NOTEBOOK | 1
Bildschirm 2: 1280 × 800 bei 1920, 0
  --screen BEAMER | 2 | extern'
        [[ $out == "$expected" ]] || fail "--list-screens: $out"
        for value in 2 extern beamer; do
            start_app "$binary" --fullscreen --screen "$value"
            wait_window
            wait_for 5 on_beamer "$win" || fail "--screen $value: $(geometry "$win")"
            quit_app
        done
        ! grep -q Bildschirm "$tmp/app.log" || fail "a warning: $(cat "$tmp/app.log")"
    else
        # Started for the projector before it is plugged in: the primary
        # screen first, with a warning, and the projector once it comes.
        start_app "$binary" --fullscreen --screen extern
        wait_window
        wait_for 5 covers_screen "$win" || fail "not in full screen: $(geometry "$win")"
        grep -q 'Einen Bildschirm „extern“ gibt es nicht' "$tmp/app.log" || fail "no warning"
        split_screen
        wait_for 5 on_beamer "$win" || fail "not on the projector: $(geometry "$win")"
        one_window || fail "$(windows | wc -l) windows"
    fi
    ;;
icon)
    # The title bar's icon: the program's own, at every size it ships in.
    start_app
    wait_window
    sizes=$("${KLINGELWERK_X11PROBE:?the test needs x11probe}" icon-sizes "$win") \
        || fail "no _NET_WM_ICON"
    for size in 16x16 24x24 32x32 48x48 64x64 128x128 256x256; do
        [[ " $sizes " == *" $size "* ]] || fail "no $size icon among: $sizes"
    done
    ;;
scaled-wayland)
    # A Wayland session that scales its screens, with an X server beside it
    # (Xvfb stands in for Xwayland): the clock runs natively on Wayland, where
    # Qt draws at the screen's scale. At 1×, and when pinned, it stays on X11.
    command -v weston >/dev/null || fail "weston is missing (Debian package weston)"
    on_wayland() { grep -q libqwayland "/proc/$1/maps" 2>/dev/null; }
    for run in 2:unpinned 1:unpinned 2:pinned; do
        scale=${run%:*}
        : >"$tmp/app.log"
        if [[ $run == *:pinned ]]; then write_settings 'pinned=true'; else rm -f "$(settings_file)"; fi
        weston --backend=headless-backend.so --scale="$scale" --socket="wayland-kw$scale$run" \
            --idle-time=0 --no-config >"$tmp/weston.log" 2>&1 &
        weston_pid=$!
        pids+=($weston_pid)
        wait_for 20 test -S "$XDG_RUNTIME_DIR/wayland-kw$scale$run" \
            || fail "weston did not start: $(cat "$tmp/weston.log")"
        WAYLAND_DISPLAY=wayland-kw$scale$run start_app
        if [[ $run == 2:unpinned ]]; then
            wait_for 10 on_wayland "$app" || fail "not on Wayland at scale 2 ($(cat "$tmp/app.log"))"
            sleep 1
            [[ -z $(windows) ]] || fail "an X window at scale 2"
            app_ended "$app" && fail "the program ended: $(cat "$tmp/app.log")"
            # The compositor tells no place: none is stored.
            ! grep -qs '^windowPosition=' "$(settings_file)" || fail "a place stored on Wayland"
        else
            wait_window
            on_wayland "$app" && fail "on Wayland ($run)"
        fi
        kill "$app"
        wait "$app" 2>/dev/null || true
        kill "$weston_pid"
        wait "$weston_pid" 2>/dev/null || true
    done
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
kept-school)
    # A good rollout, then a broken one: the second start runs on the copy the
    # first one kept, with a window and no alert.
    mkdir -p "$XDG_CONFIG_DIRS/klingelwerk"
    printf '%s' '{"State": "BY", "Periods": [
        {"Name": "1. Stunde", "Start": "08:00", "End": "08:45"}], "SummerEveEnd": "08:45"}' \
        >"$XDG_CONFIG_DIRS/klingelwerk/school.json"
    start_app
    wait_window
    quit_app
    [[ -f $XDG_STATE_HOME/klingelwerk/kept.json ]] || fail "nothing kept: $(ls -la "$XDG_STATE_HOME" 2>&1)"
    printf '{"State": "XY"}' >"$XDG_CONFIG_DIRS/klingelwerk/school.json"
    : >"$tmp/app.log"
    start_app
    wait_window
    sleep 0.5
    one_window || fail "more than the clock's window: an alert?"
    app_ended "$app" && fail "the program ended: $(cat "$tmp/app.log")"
    check_content "$win" 680 362
    quit_app
    ;;
reopen-raise | reopen-raise-fullscreen)
    # Another window took the focus since (the user clicked it, or Alt+Tab);
    # a second start from a launcher, with the launcher's startup id stamped
    # at the click, brings the clock to the front, and its busy feedback ends.
    probe=${KLINGELWERK_X11PROBE:?the test needs x11probe}
    "$probe" watch >"$tmp/startup.log" &
    pids+=($!)
    wait_for 5 grep -q watching "$tmp/startup.log" || fail "x11probe did not watch"
    start_app
    first=$app
    wait_window
    xmessage -name other "Ein anderes Fenster" &
    pids+=($!)
    wait_for 10 sh -c 'xdotool search --onlyvisible --classname "^other$" | grep -q .' \
        || fail "the other window did not come"
    other=$(xdotool search --onlyvisible --classname '^other$' | head -n1)
    active() { printf '%d\n' "$(xprop -root _NET_ACTIVE_WINDOW | sed -n 's/.*# *//p')"; }
    xdotool windowactivate --sync "$other"
    wait_for 5 sh -c "[ \"\$(xprop -root _NET_ACTIVE_WINDOW | sed -n 's/.*# *//p')\" = $(printf '0x%x' "$other") ]" \
        || fail "the other window did not become active: $(active), not $other"
    id="klingelwerk-test/launch-1_TIME$("$probe" time)"
    if [[ $case_name == reopen-raise ]]; then
        DESKTOP_STARTUP_ID=$id start_app
    else
        DESKTOP_STARTUP_ID=$id start_app "$binary" --fullscreen
    fi
    expect_exit "$app" 0
    wait_for 5 sh -c "[ \$(printf '%d' \$(xprop -root _NET_ACTIVE_WINDOW | sed -n 's/.*# *//p')) = $win ]" \
        || fail "the clock did not come to the front: active $(active), clock $win"
    [[ $(xprop -id "$win" _NET_STARTUP_ID) == *"\"$id\""* ]] || fail "startup id: $(xprop -id "$win" _NET_STARTUP_ID)"
    wait_for 5 grep -qxF "remove: ID=$id" "$tmp/startup.log" \
        || fail "the launch's feedback did not end: $(cat "$tmp/startup.log")"
    if [[ $case_name == reopen-raise-fullscreen ]]; then
        wait_for 5 covers_screen "$win" || fail "not in full screen: $(geometry "$win")"
    fi
    app_ended "$first" && fail "the first instance ended"
    ;;
reopen-alert)
    # A second start while the first start's failure alert is open brings
    # that alert back instead of ending without a trace.
    mkdir -p "$XDG_CONFIG_DIRS/klingelwerk"
    printf '{"State": "XY"}' >"$XDG_CONFIG_DIRS/klingelwerk/school.json"
    start_app
    first=$app
    wait_for 20 one_window || fail "no alert appeared ($(cat "$tmp/app.log"))"
    alert=$(window_id)
    xdotool windowminimize --sync "$alert"
    wait_for 5 sh -c "! xdotool search --onlyvisible --name '^Klingelwerk\$' | grep -q ." \
        || fail "the alert did not go away"
    start_app
    expect_exit "$app" 0
    wait_for 5 one_window || fail "the alert did not come back"
    [[ $(window_id) == "$alert" ]] || fail "another window than the alert came"
    app_ended "$first" && fail "the first instance ended"
    for (( i = 0; i < 20; i++ )); do
        xdotool windowactivate --sync "$alert" key Return 2>/dev/null || true
        wait_for 1 app_ended "$first" && break
    done
    expect_exit "$first" 1
    ;;
*)
    fail "unknown case"
    ;;
esac
echo "PASS ($case_name)"
