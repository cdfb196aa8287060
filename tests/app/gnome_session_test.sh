#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program on GNOME's compositor: mutter, headless, with two virtual
# monitors (1920 × 1080 on the left, 1280 × 800 to its right) and Xwayland,
# on a private session bus. Skips (77) where mutter cannot start.
# Usage: gnome_session_test.sh CASE KLINGELWERK_BINARY X11PROBE
set -euo pipefail

case_name=$1
binary=$2
probe=$3

fail() { echo "FAIL ($case_name): $*" >&2; exit 1; }
skip() { echo "SKIP ($case_name): $*"; exit 77; }

# shellcheck source=../../tools/xsession.sh
source "$(dirname "$0")/../../tools/xsession.sh"  # $tmp, $pids, wait_for, offline; no X yet

command -v mutter >/dev/null || skip "mutter is not installed (Debian package mutter)"
command -v Xwayland >/dev/null || skip "Xwayland is not installed (Debian package xwayland)"
mkdir -p "$tmp/home" "$tmp/config" "$tmp/cache" "$tmp/data" "$tmp/run" "$tmp/xdg" "$tmp/state"
chmod 700 "$tmp/run"
export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/config" XDG_CACHE_HOME="$tmp/cache" \
       XDG_DATA_HOME="$tmp/data" XDG_RUNTIME_DIR="$tmp/run" XDG_CONFIG_DIRS="$tmp/xdg" \
       XDG_STATE_HOME="$tmp/state"
unset DISPLAY WAYLAND_DISPLAY WAYLAND_SOCKET QT_QPA_PLATFORM DBUS_SESSION_BUS_ADDRESS \
      SESSION_MANAGER XDG_CURRENT_DESKTOP DESKTOP_SESSION QT_QPA_PLATFORMTHEME QT_SCALE_FACTOR \
      DESKTOP_STARTUP_ID XDG_ACTIVATION_TOKEN XAUTHORITY
xsession_bus

mutter --headless --wayland --virtual-monitor 1920x1080 --virtual-monitor 1280x800 \
    --wayland-display=wayland-kw >"$tmp/mutter.log" 2>&1 &
pids+=($!)
wait_for 20 test -S "$XDG_RUNTIME_DIR/wayland-kw" || skip "mutter did not start: $(tail -5 "$tmp/mutter.log")"
export WAYLAND_DISPLAY=wayland-kw
wait_for 20 grep -q 'Using public X11 display' "$tmp/mutter.log" \
    || skip "mutter started no Xwayland: $(tail -5 "$tmp/mutter.log")"
DISPLAY=$(sed -n 's/.*Using public X11 display \(:[0-9]*\).*/\1/p' "$tmp/mutter.log" | head -n1)
XAUTHORITY=$(ls "$XDG_RUNTIME_DIR"/.mutter-Xwaylandauth.* 2>/dev/null | head -n1)
export DISPLAY XAUTHORITY
wait_for 20 xprop -root _NET_SUPPORTING_WM_CHECK || skip "Xwayland did not answer on $DISPLAY"

start_app() {  # [arguments...]
    "${offline[@]}" "$binary" "$@" >>"$tmp/app.log" 2>&1 &
    app=$!
    pids+=($app)
}
app_ended() { ! kill -0 "$1" 2>/dev/null; }
expect_exit() {  # pid status
    wait_for 15 app_ended "$1" || fail "the program did not end"
    local status=0
    wait "$1" || status=$?
    [[ $status == "$2" ]] || fail "exit status $status, wanted $2 ($(cat "$tmp/app.log"))"
}
# The clock's X window under Xwayland.
x_window() { xdotool search --onlyvisible --name '^Klingelwerk$' 2>/dev/null | head -n1; }
active_window() { printf '%d\n' "$(xprop -root _NET_ACTIVE_WINDOW | sed -n 's/.*# *//p')"; }
is_active() { [[ $(active_window) == "$1" ]]; }
geometry() {  # "x y width height" of the client area
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
        /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}'
}

case $case_name in
raise)
    # GNOME's focus-stealing prevention: after another window was activated,
    # a plain request of the clock's own is refused; the second start's
    # startup id, stamped at the launcher's click, brings it to the front.
    start_app
    first=$app
    wait_for 20 sh -c '[ -n "$(xdotool search --onlyvisible --name "^Klingelwerk\$")" ]' \
        || fail "no window appeared ($(cat "$tmp/app.log"))"
    win=$(x_window)
    xmessage -name other "Ein anderes Fenster" &
    pids+=($!)
    wait_for 10 sh -c 'xdotool search --onlyvisible --classname "^other$" | grep -q .' \
        || fail "the other window did not come"
    other=$(xdotool search --onlyvisible --classname '^other$' | head -n1)
    xdotool windowactivate "$other"
    wait_for 5 is_active "$other" || fail "the other window did not become active"
    # The user works in it: its toolkit stamps each key press into the
    # window's user time, as GTK and Qt do (xmessage does not).
    sleep 0.5
    xprop -id "$other" -f _NET_WM_USER_TIME 32c -set _NET_WM_USER_TIME "$("$probe" time)"
    # Without the launch's time (started from a terminal) GNOME refuses, as
    # before; the test would not tell otherwise.
    start_app
    expect_exit "$app" 0
    sleep 1
    is_active "$other" || fail "GNOME raised the clock without a launch time: no test of it"
    id="klingelwerk-test/launch-2_TIME$("$probe" time)"
    "$probe" watch >"$tmp/startup.log" &
    pids+=($!)
    wait_for 5 grep -q watching "$tmp/startup.log" || fail "x11probe did not watch"
    DESKTOP_STARTUP_ID=$id start_app --fullscreen
    expect_exit "$app" 0
    wait_for 5 is_active "$win" || fail "the clock did not come to the front: $(active_window), clock $win"
    wait_for 5 grep -qxF "remove: ID=$id" "$tmp/startup.log" \
        || fail "the launch's feedback did not end: $(cat "$tmp/startup.log")"
    wait_for 5 sh -c "xprop -id $win _NET_WM_STATE | grep -q FULLSCREEN" || fail "not in full screen"
    app_ended "$first" && fail "the first instance ended"
    ;;
screens)
    # Under Xwayland the outputs are XWAYLAND0 and XWAYLAND1; the model comes
    # from the compositor's output at the same place (its connector name too
    # where it speaks wl_output 4, which mutter 43 does not).
    out=$("$binary" --list-screens)
    [[ $out == *'Bildschirm 1: 1920 × 1080 bei 0, 0, Hauptbildschirm, „MetaVendor MetaVirtualMonitor“'* ]] \
        || fail "--list-screens under Xwayland: $out"
    grep -qE '^  --screen XWAYLAND0 (\| Meta-0 )?\| 1 \| "MetaVendor MetaVirtualMonitor" \| MetaVirtualMonitor \| MetaVendor$' <<<"$out" \
        || fail "--list-screens under Xwayland, screen 1: $out"
    grep -qE '^  --screen XWAYLAND1 (\| Meta-1 )?\| 2 \| extern$' <<<"$out" \
        || fail "--list-screens under Xwayland, screen 2: $out"
    # Natively on Wayland the compositor's names are Qt's own.
    out=$(QT_QPA_PLATFORM=wayland "$binary" --list-screens)
    [[ $out == *"--screen Meta-1 | 2 | extern"* && $out == *"MetaVirtualMonitor"* ]] \
        || fail "--list-screens on Wayland: $out"
    on_projector() {
        local id
        id=$(x_window)
        [[ -n $id && $(geometry "$id") == "1920 0 1280 800" ]] &&
            xprop -id "$id" _NET_WM_STATE | grep -q FULLSCREEN
    }
    for value in 2 extern; do
        start_app --fullscreen --screen "$value"
        wait_for 10 on_projector || fail "--screen $value: $(geometry "$(x_window)")"
        kill "$app"
        wait "$app" 2>/dev/null || true
        wait_for 5 sh -c '[ -z "$(xdotool search --onlyvisible --name "^Klingelwerk\$")" ]' \
            || fail "the window stayed"
    done
    ! grep -q Bildschirm "$tmp/app.log" || fail "a warning: $(cat "$tmp/app.log")"
    ;;
*)
    fail "unknown case"
    ;;
esac
echo "PASS ($case_name)"
