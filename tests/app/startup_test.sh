#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program's start without a window manager: command line, display
# check, single instance and settings. Usage: startup_test.sh CASE KLINGELWERK_BINARY
# Each run has its own home, settings, runtime and temporary folder.
set -euo pipefail

case_name=$1
binary=$2

fail() { echo "FAIL ($case_name): $*" >&2; exit 1; }

# shellcheck source=../../tools/xsession.sh
source "$(dirname "$0")/../../tools/xsession.sh"  # $tmp, $pids, wait_for, offline; no X

mkdir -p "$tmp/home" "$tmp/config" "$tmp/run" "$tmp/tmp"
chmod 700 "$tmp/run"
export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/config" XDG_RUNTIME_DIR="$tmp/run" TMPDIR="$tmp/tmp"
# Nothing of this machine's configuration, and the kept copy in the run's own folder.
export XDG_CONFIG_DIRS="$tmp/xdg" XDG_STATE_HOME="$tmp/state"
unset DISPLAY WAYLAND_DISPLAY WAYLAND_SOCKET QT_QPA_PLATFORM DBUS_SESSION_BUS_ADDRESS SESSION_MANAGER

running() { kill -0 "$1" 2>/dev/null; }

# Runs the program in the foreground: status in $status, output in $out.
run() {
    status=0
    out=$(timeout 20 "${offline[@]}" "$binary" "$@" 2>&1) || status=$?
}
expect() {  # status text-in-output
    [[ $status == "$1" ]] || fail "exit status $status, wanted $1: $out"
    [[ -z ${2:-} ]] || grep -qF -- "$2" <<<"$out" || fail "no \"$2\" in: $out"
}
# Starts the offscreen program in the background; its pid in $app.
start_app() {
    QT_QPA_PLATFORM=offscreen "${offline[@]}" "$binary" >>"$tmp/app.log" 2>&1 &
    app=$!
    pids+=("$app")
}

case $case_name in
no-display)
    run
    expect 1 "weder DISPLAY (X11) noch WAYLAND_DISPLAY (Wayland) ist gesetzt"
    ;;
dead-display)
    xsession_dead_display
    DISPLAY=$dead_display run
    expect 1 "der X-Server „${dead_display}“ (DISPLAY) antwortet nicht"
    WAYLAND_DISPLAY=wayland-93 run
    expect 1 "der Wayland-Compositor „wayland-93“ (WAYLAND_DISPLAY) antwortet nicht"
    ;;
bogus-platform)
    # Qt would abort with SIGABRT (status 134).
    QT_QPA_PLATFORM=bogus run
    expect 1 "Die Qt-Plattform „bogus“ ließ sich nicht starten"
    run -platform bogus
    expect 1 "„bogus“"
    ;;
help)
    run --help
    expect 0 "Aufruf: klingelwerk"
    grep -q -- "--version" <<<"$out" || fail "help without --version: $out"
    run -h
    expect 0 "Aufruf: klingelwerk"
    ;;
version)
    run --version
    expect 0 "klingelwerk $3"
    [[ $(wc -l <<<"$out") == 1 ]] || fail "more than the version line: $out"
    ;;
wrong)
    run --fullscreeen
    expect 2 "unbekannte Option „--fullscreeen“"
    grep -q -- "--help" <<<"$out" || fail "no pointer to the help: $out"
    run stray
    expect 2 "unerwartetes Argument „stray“"
    ;;
silent)
    # The running instance is stopped, as if it hung: the second start says
    # so within about two seconds and ends with 1, leaving the first alone.
    start_app
    first=$app
    wait_for 20 test -S "$XDG_RUNTIME_DIR/klingelwerk.socket" || fail "no socket: $(cat "$tmp/app.log")"
    sleep 0.5
    kill -STOP "$first"
    begin=$(date +%s%N)
    QT_QPA_PLATFORM=offscreen run
    took=$(( ($(date +%s%N) - begin) / 1000000 ))
    expect 1 "Klingelwerk läuft bereits, reagiert aber nicht."
    grep -qF "kill $first" <<<"$out" || fail "the advice names no process: $out"
    (( took < 4000 )) || fail "took $took ms"
    [[ -S $XDG_RUNTIME_DIR/klingelwerk.socket ]] || fail "the socket file is gone"
    kill -CONT "$first"
    # Going again, it takes the next start.
    QT_QPA_PLATFORM=offscreen run
    expect 0
    running "$first" || fail "the first instance ended"
    ;;
no-runtime-dir)
    # Without XDG_RUNTIME_DIR, the private folder in the temporary directory.
    unset XDG_RUNTIME_DIR
    start_app
    first=$app
    folder="$TMPDIR/klingelwerk-$(id -u)"
    wait_for 20 test -S "$folder/klingelwerk.socket" || fail "no socket in $folder: $(cat "$tmp/app.log")"
    [[ $(stat -c %a "$folder") == 700 ]] || fail "folder mode $(stat -c %a "$folder")"
    QT_QPA_PLATFORM=offscreen run
    expect 0
    running "$first" || fail "the first instance ended"
    ;;
unwritable-runtime-dir)
    # A runtime directory that is a file (root may write anywhere, so this
    # is the unwritable one we can make), and one too long for a socket.
    printf x >"$tmp/file"
    XDG_RUNTIME_DIR="$tmp/file" start_app
    first=$app
    folder="$TMPDIR/klingelwerk-$(id -u)"
    wait_for 20 test -S "$folder/klingelwerk.socket" || fail "no socket in $folder: $(cat "$tmp/app.log")"
    long="$tmp/$(printf 'r%.0s' {1..110})"
    mkdir -p "$long"
    XDG_RUNTIME_DIR=$long QT_QPA_PLATFORM=offscreen run
    expect 0
    running "$first" || fail "the first instance ended"
    ;;
squatted)
    # A folder of that name open to others is refused, said so, and the
    # program runs all the same, without the single instance.
    unset XDG_RUNTIME_DIR
    folder="$TMPDIR/klingelwerk-$(id -u)"
    mkdir -m 755 "$folder"
    start_app
    first=$app
    wait_for 10 grep -q "Rechte 0755 statt 0700" "$tmp/app.log" || fail "no refusal: $(cat "$tmp/app.log")"
    sleep 1
    running "$first" || fail "the program did not run: $(cat "$tmp/app.log")"
    [[ ! -e $folder/klingelwerk.socket ]] || fail "a socket in the refused folder"
    rm -rf "$folder"
    ln -s "$tmp/home" "$folder"
    : >"$tmp/app.log"
    start_app
    wait_for 10 grep -q "ist ein Verweis oder eine Datei" "$tmp/app.log" || fail "symlink taken: $(cat "$tmp/app.log")"
    ;;
fifo-settings)
    mkdir -p "$XDG_CONFIG_HOME/Klingelwerk"
    mkfifo "$XDG_CONFIG_HOME/Klingelwerk/Klingelwerk.conf"
    start_app
    first=$app
    wait_for 20 test -S "$XDG_RUNTIME_DIR/klingelwerk.socket" || fail "no socket: $(cat "$tmp/app.log")"
    # The window was built (past the settings) when a reopen is answered.
    QT_QPA_PLATFORM=offscreen run
    expect 0
    [[ -p $XDG_CONFIG_HOME/Klingelwerk/Klingelwerk.conf ]] || fail "the FIFO was replaced"
    ;;
wayland)
    # A pure Wayland session: a headless compositor and no DISPLAY.
    command -v weston >/dev/null || { echo "SKIP: weston is not installed"; exit 77; }
    weston --backend=headless-backend.so --socket=wayland-kw --idle-time=0 >"$tmp/weston.log" 2>&1 &
    pids+=($!)
    wait_for 20 test -S "$XDG_RUNTIME_DIR/wayland-kw" || fail "weston did not start: $(cat "$tmp/weston.log")"
    WAYLAND_DISPLAY=wayland-kw "${offline[@]}" "$binary" >>"$tmp/app.log" 2>&1 &
    app=$!
    pids+=("$app")
    wait_for 20 test -S "$XDG_RUNTIME_DIR/klingelwerk.socket" || fail "no start: $(cat "$tmp/app.log")"
    sleep 1
    running "$app" || fail "the program ended: $(cat "$tmp/app.log")"
    WAYLAND_DISPLAY=wayland-kw run
    expect 0
    ;;
*)
    fail "unknown case"
    ;;
esac
echo "PASS ($case_name)"
