#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# "Schule einrichten …" with the keyboard alone, in the real program under a
# window manager: the menu, the dialog's fields, "Speichern"; the file it
# writes must pass check-school --strict as it stands.
# Usage: xvfb_setup_test.sh KLINGELWERK_BINARY KLINGELWERK_INFO_BINARY
set -euo pipefail

binary=$1
info=$2
case_name=setup-keyboard
fail() { echo "FAIL ($case_name): $*" >&2; exit 1; }

# shellcheck source=../../tools/xsession.sh
source "$(dirname "$0")/../../tools/xsession.sh"
xsession_start 1600x1200
export XDG_CONFIG_DIRS="$tmp/xdg"
export XDG_STATE_HOME="$tmp/state"
school=$XDG_CONFIG_HOME/klingelwerk/school.json

"${offline[@]}" "$binary" >>"$tmp/app.log" 2>&1 &
app=$!
pids+=($app)

window_named() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1; }
shown() { [[ -n $(window_named "$1") ]]; }
gone() { ! shown "$1"; }
saved_with() { [[ -f $school ]] && grep -qF "$1" "$school"; }

wait_for 20 shown Klingelwerk || fail "no window ($(cat "$tmp/app.log"))"
win=$(window_named Klingelwerk)
xdotool windowactivate --sync "$win"
sleep 0.3
# Alt alone reaches the menu bar, Down opens "Klingelwerk" on its first item;
# the next one is "Schule einrichten …".
xdotool key --clearmodifiers alt
sleep 0.2
xdotool key Down
sleep 0.2
xdotool key Down Return
wait_for 10 shown 'Schule einrichten' || fail "the dialog did not open"
dialog=$(window_named 'Schule einrichten')
xdotool windowactivate --sync "$dialog"
sleep 0.3
# The focus starts on "Bundesland": "h" picks Hamburg. Tab reaches the plan,
# whose first cell takes what is typed; Return ends the edit, and a second
# one presses "Speichern". The cell's editor closes on a queued call, and a
# program that is behind handles all key events already waiting before it: a
# second Return typed that early still reaches the closing editor, for a
# person typing as fast as well. So Return is pressed again until the file
# is there, each time after the dialog had time for the one before.
xdotool key h
sleep 0.2
xdotool key Tab
sleep 0.2
xdotool type --delay 20 'Erste Stunde'
xdotool key Return
sleep 0.3
saved=false
for _ in 1 2 3; do
  xdotool key Return
  if wait_for 10 saved_with '"State": "HH"'; then
    saved=true
    break
  fi
done
$saved || fail "nothing saved: $(cat "$school" 2>&1)"
grep -qF '{"Name": "Erste Stunde", "Start": "07:55", "End": "08:40"}' "$school" ||
    fail "the plan's first row: $(cat "$school")"
wait_for 10 gone 'Schule einrichten' || fail "the dialog stayed open"
kill -0 "$app" || fail "the program ended"
# As rolled out, the classroom must be able to read the file and its folders;
# the test's own folder is private until now.
chmod 755 "$tmp"
"$info" check-school --strict "$school" >"$tmp/check.log" 2>&1 ||
    fail "check-school --strict: $(cat "$tmp/check.log")"
echo "PASS ($case_name)"
