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
# WIDTHxHEIGHT` DISPLAY is set too, and xvfb_pid holds the X server.

tmp=$(mktemp -d)
pids=()
xsession_cleanup() {
    local pid
    # A stopped process (a test may stop one) ends only once it runs again.
    for pid in "${pids[@]}"; do kill -CONT "$pid" 2>/dev/null || true; kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$tmp"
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

xsession_start() {
    mkdir -p "$tmp/home" "$tmp/config" "$tmp/cache" "$tmp/data" "$tmp/run"
    chmod 700 "$tmp/run"
    export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/config" XDG_CACHE_HOME="$tmp/cache" \
           XDG_DATA_HOME="$tmp/data" XDG_RUNTIME_DIR="$tmp/run"
    unset WAYLAND_DISPLAY QT_QPA_PLATFORM DBUS_SESSION_BUS_ADDRESS SESSION_MANAGER \
          XDG_CURRENT_DESKTOP DESKTOP_SESSION QT_QPA_PLATFORMTHEME QT_STYLE_OVERRIDE QT_SCALE_FACTOR

    exec 3>"$tmp/displayfd"
    Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp -noreset >"$tmp/xvfb.log" 2>&1 &
    xvfb_pid=$!
    pids+=("$xvfb_pid")
    exec 3>&-
    wait_for 20 grep -q '[0-9]' "$tmp/displayfd" || fail "Xvfb did not start"
    export DISPLAY=":$(head -n1 "$tmp/displayfd")"

    openbox --sm-disable >"$tmp/openbox.log" 2>&1 &
    pids+=($!)
    wait_for 20 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' \
        || fail "openbox did not start"

}
