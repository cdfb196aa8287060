#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The end-of-lesson signal played for real: a private PulseAudio with a null
# sink, the program in preview four seconds before a lesson ends, with the
# signal switched on, and the sink's monitor recorded. The signal must sound
# once, after the boundary, and not at the start.
# The doctor then names the device, and once the server is gone says there
# is none without starting a server of its own.
# Usage: signal_sound_test.sh KLINGELWERK_BINARY KLINGELWERK_INFO_BINARY
set -euo pipefail

binary=$1
info=$2
fail() { echo "FAIL (signal): $*" >&2; exit 1; }
for tool in pulseaudio pactl parec od; do
    command -v "$tool" > /dev/null || { echo "SKIP: $tool fehlt"; exit 77; }
done

# shellcheck source=../../tools/xsession.sh
source "$(dirname "$0")/../../tools/xsession.sh"
xsession_start 1024x768
export XDG_CONFIG_DIRS="$tmp/xdg" XDG_STATE_HOME="$tmp/state"

# The server's socket lies in this test's own runtime folder, so the program
# and the recorder find it there and no other sound server is touched.
pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=no \
    --load="module-null-sink sink_name=klingel" --load="module-native-protocol-unix" \
    > "$tmp/pulse.log" 2>&1 &
pulse=$!
pids+=($pulse)
if ! wait_for 20 pactl info; then
    echo "SKIP: kein Tonserver zu starten: $(tail -n 3 "$tmp/pulse.log")"
    exit 77
fi

mkdir -p "$XDG_CONFIG_HOME/Klingelwerk"
printf '[General]\nlessonSignal=true\n' > "$XDG_CONFIG_HOME/Klingelwerk/Klingelwerk.conf"

parec -d klingel.monitor --format=s16le --rate=8000 --channels=1 > "$tmp/rec.raw" 2> "$tmp/parec.log" &
recorder=$!
pids+=($recorder)
sleep 0.5
# The 4. Stunde ends at 10:30:00; the preview starts 4 s before and never syncs.
"$binary" --at 2026-06-15T10:29:56 > "$tmp/app.log" 2>&1 &
app=$!
pids+=($app)
sleep 8
kill "$app" "$recorder" 2> /dev/null || true
wait "$app" "$recorder" 2> /dev/null || true

# Loud stretches of the recording (|sample| over 1000 of 32767), merged when
# less than 0.2 s apart; the first sample of each as seconds since the start.
stretches=$(od -An -v -td2 -w2 "$tmp/rec.raw" | awk '
    { v = $1 < 0 ? -$1 : $1
      if (v > 1000) { if (last < 0 || NR - last > 1600) print NR / 8000; last = NR } }
    BEGIN { last = -1 }')
count=$(printf '%s' "$stretches" | grep -c . || true)
[[ $count -eq 1 ]] || fail "$count laute Abschnitte statt einem: ${stretches:-keiner} ($(wc -c < "$tmp/rec.raw") Bytes aufgenommen; $(tail -n 3 "$tmp/app.log"))"
# The program starts 0.5 s into the recording and the lesson ends 4 s later.
awk -v t="$stretches" 'BEGIN { exit !(t > 3.5) }' ||
    fail "das Signal klang bei ${stretches} s, vor dem Ende der Stunde"
echo "in Ordnung: Signal bei ${stretches} s der Aufnahme"

# What the doctor says of the sound, from its JSON.
doctor_sound() {
    "$info" doctor --url wss://127.0.0.1:1 --json 2> /dev/null |
        python3 -c 'import json, sys; s = json.load(sys.stdin)["sound"]; print(s["ok"], s["detail"])' ||
        true
}
sound=$(doctor_sound)
[[ $sound == True* ]] || fail "doctor findet den Tonserver nicht: $sound"
kill "$pulse"
wait "$pulse" 2> /dev/null || true
sound=$(doctor_sound)
[[ $sound == False* ]] || fail "doctor findet nach dem Ende des Tonservers noch Ton: $sound"
! pactl info > /dev/null 2>&1 || fail "doctor hat einen Tonserver gestartet"
echo "in Ordnung: doctor sagte „${sound#False }“ ohne Tonserver"
