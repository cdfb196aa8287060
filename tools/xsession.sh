# SPDX-License-Identifier: GPL-3.0-or-later
# A private X session for the real-window tests and the cost bench; sourced,
# not run. The caller defines fail() first. Nothing of the user's display,
# settings or runtime files is touched, so runs may go in parallel.
#
# Sourcing alone gives a private folder $tmp, the list $pids of processes that
# are ended (and removed with $tmp) at exit, wait_for, and "${offline[@]}", a
# prefix that runs a command without network where that is allowed (the
# program would otherwise try the real time service; X11 and the reopen
# channel use file-system sockets, which still work). After `xsession_start
# WIDTHxHEIGHT` DISPLAY is set too, xvfb_pid holds the X server, the user's
# XDG folders and the system-wide configuration folders ($XDG_CONFIG_DIRS) are
# empty folders below $tmp, so that no school or setting of the machine
# reaches a program of the session, and a
# session bus of the session's own runs (DBUS_SESSION_BUS_ADDRESS, bus_pid);
# `xsession_bus` starts that bus alone, for a session without X;
# `xsession_dead_display` names a display where no X server answers.

tmp=$(mktemp -d)
pids=()
xsession_locks=()
bus_pid= bus_address=
# Every process below $1, children before their parents' parents.
xsession_descendants() {
    local child
    for child in $(pgrep -P "$1" 2>/dev/null); do
        xsession_descendants "$child"
        echo "$child"
    done
}
xsession_cleanup() {
    local pid i
    # A stopped process (a test may stop one) ends only once it runs again.
    for pid in "${pids[@]}"; do kill -CONT "$pid" 2>/dev/null || true; kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    # The bus forked away from this shell, so its end is polled, not waited
    # for. What it started for the programs (a document portal, the
    # accessibility bus) is no child of it either, but carries its address as
    # DBUS_STARTER_ADDRESS; it goes with the bus, with its own children.
    if [ -n "$bus_pid" ]; then
        local bus=("$bus_pid") started environ
        mapfile -t -O 1 bus < <(xsession_descendants "$bus_pid")
        for environ in $(grep -lzxF "DBUS_STARTER_ADDRESS=$bus_address" /proc/[0-9]*/environ 2>/dev/null); do
            started=${environ#/proc/}
            started=${started%/environ}
            bus+=("$started")
            mapfile -t -O "${#bus[@]}" bus < <(xsession_descendants "$started")
        done
        for pid in "${bus[@]}"; do kill "$pid" 2>/dev/null || true; done
        for (( i = 0; i < 50; i++ )); do
            local alive=no
            for pid in "${bus[@]}"; do kill -0 "$pid" 2>/dev/null && alive=yes; done
            [ "$alive" = yes ] || break
            sleep 0.1
        done
        for pid in "${bus[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
    fi
    # A document portal killed before it could unmount leaves its FUSE file
    # system in the runtime folder, which rm cannot remove.
    if [ -d "$tmp/run/doc" ] && mountpoint -q "$tmp/run/doc" 2>/dev/null; then
        fusermount3 -u -z "$tmp/run/doc" 2>/dev/null || fusermount -u -z "$tmp/run/doc" 2>/dev/null || true
    fi
    rm -rf "$tmp"
    [ "${#xsession_locks[@]}" -eq 0 ] || rm -f "${xsession_locks[@]}"
}
trap xsession_cleanup EXIT

# Polls a command for up to $1 seconds (tenths).
wait_for() {
    local limit=$(( $1 * 10 )); shift
    local i
    for (( i = 0; i < limit; i++ )); do
        if "$@" >/dev/null 2>&1; then return 0; fi
        sleep 0.1
    done
    return 1
}

offline=()
if unshare -n true 2>/dev/null; then offline=(unshare -n); fi

# A session bus for the programs of this session. Without one, a program
# with DISPLAY set autolaunches a bus of its own, and that bus, with the
# services it starts (a document portal mounts $XDG_RUNTIME_DIR/doc), would
# outlive the test. Ended at exit like everything else.
xsession_bus() {
    local info
    command -v dbus-daemon >/dev/null || fail "dbus-daemon is missing (Debian package dbus-daemon)"
    info=$(dbus-daemon --session --fork --nosyslog --print-address=1 --print-pid=1) \
        || fail "dbus-daemon did not start"
    bus_pid=$(sed -n 2p <<<"$info")
    export DBUS_SESSION_BUS_ADDRESS
    DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p <<<"$info")
    [ -n "$bus_pid" ] && [ -n "$DBUS_SESSION_BUS_ADDRESS" ] || fail "dbus-daemon gave no address: $info"
    bus_address=$DBUS_SESSION_BUS_ADDRESS
}

# A display where no X server answers, and none can start while the session
# runs: a number without a server, whose lock file this shell holds, as an X
# server holds its own (Xvfb -displayfd passes it over). Sets dead_display.
xsession_dead_display() {
    local n
    for (( n = 200; n < 1000; n++ )); do
        [ ! -e "/tmp/.X11-unix/X$n" ] || continue
        ! grep -q "@/tmp/.X11-unix/X$n\$" /proc/net/unix 2>/dev/null || continue
        if ( set -C; printf '%10d\n' "$$" >"/tmp/.X$n-lock" ) 2>/dev/null; then
            xsession_locks+=("/tmp/.X$n-lock")
            dead_display=:$n
            return 0
        fi
    done
    fail "no display number is free"
}

xsession_start() {
    mkdir -p "$tmp/home" "$tmp/config" "$tmp/xdg" "$tmp/state" "$tmp/cache" "$tmp/data" "$tmp/run"
    chmod 700 "$tmp/run"
    # The window manager keeps the machine's configuration: it is no part of
    # what is measured or tested.
    xsession_system_config=${XDG_CONFIG_DIRS:-/etc/xdg}
    export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/config" XDG_CONFIG_DIRS="$tmp/xdg" \
           XDG_STATE_HOME="$tmp/state" XDG_CACHE_HOME="$tmp/cache" XDG_DATA_HOME="$tmp/data" \
           XDG_RUNTIME_DIR="$tmp/run"
    unset WAYLAND_DISPLAY QT_QPA_PLATFORM DBUS_SESSION_BUS_ADDRESS SESSION_MANAGER \
          XDG_CURRENT_DESKTOP DESKTOP_SESSION QT_QPA_PLATFORMTHEME QT_STYLE_OVERRIDE QT_SCALE_FACTOR

    exec 3>"$tmp/displayfd"
    Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp -noreset >"$tmp/xvfb.log" 2>&1 &
    xvfb_pid=$!
    pids+=("$xvfb_pid")
    exec 3>&-
    wait_for 20 grep -q '[0-9]' "$tmp/displayfd" || fail "Xvfb did not start"
    export DISPLAY=":$(head -n1 "$tmp/displayfd")"
    # After DISPLAY: what the bus starts for a program must see this display.
    xsession_bus

    XDG_CONFIG_DIRS=$xsession_system_config openbox --sm-disable >"$tmp/openbox.log" 2>&1 &
    pids+=($!)
    wait_for 20 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' \
        || fail "openbox did not start"

}
