#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# cmake --install into a scratch prefix, move the installed tree elsewhere and
# run the moved klingelwerk-info: the programs find their data relative to
# themselves, so the moved tree must work on its own, without the build tree.
# Arguments: build folder, scratch folder, app id, ON when klingelwerk is built.
here=$(dirname "$0")
source "$here/common.sh"
build=$1 work=$2 id=$3 gui=$4
rm -rf "$work"
mkdir -p "$work"
private_xdg "$work/xdg"
cmake --install "$build" --prefix "$work/first" > "$work/install.log" 2>&1 ||
  fail "cmake --install: $(cat "$work/install.log")"
mv "$work/first" "$work/moved"
root=$work/moved

# What an installation must hold (the sizes are those of packaging/CMakeLists.txt).
expected=(
  bin/klingelwerk-info
  share/klingelwerk/calendar.json share/klingelwerk/kvl-logo.png share/klingelwerk/kvl-logo-dark.png
  share/klingelwerk/kvl-logo.svg share/klingelwerk/kvl-logo-dark.svg
  "share/klingelwerk/autostart/$id.desktop"
  "share/applications/$id.desktop" "share/metainfo/$id.metainfo.xml"
  "share/icons/hicolor/scalable/apps/$id.svg"
  share/man/man1/klingelwerk.1.gz share/man/man1/klingelwerk-info.1.gz
  share/doc/klingelwerk/README.md share/doc/klingelwerk/data-files.md
)
[ "$gui" = ON ] && expected+=(bin/klingelwerk)
for f in "${expected[@]}"; do
  [ -f "$root/$f" ] || fail "$f wurde nicht installiert"
done
for f in bin/klingelwerk-info bin/klingelwerk; do
  [ ! -e "$root/$f" ] || [ -x "$root/$f" ] || fail "$f ist nicht ausführbar"
done
# Every file of the build tree's data folder, whatever resources/ puts there.
while IFS= read -r -d '' f; do
  cmp -s "$build/share/klingelwerk/$f" "$root/share/klingelwerk/$f" || fail "share/klingelwerk/$f fehlt oder weicht ab"
done < <(cd "$build/share/klingelwerk" && find . -type f -printf '%P\0')

# The icon the desktop entry names, in every size the theme is given.
icon=$(desktop_key "$root/share/applications/$id.desktop" Icon)
[ "$icon" = "$id" ] || fail "Icon=$icon statt $id"
[ "$(desktop_key "$root/share/klingelwerk/autostart/$id.desktop" Icon)" = "$id" ] ||
  fail "der Autostart-Eintrag nennt ein anderes Symbol"
sizes=0
for png in "$root"/share/icons/hicolor/*x*/apps/"$icon".png; do
  [ -f "$png" ] || break
  dir=$(basename "$(dirname "$(dirname "$png")")")
  [ "$(png_size "$png")" = "$dir" ] || fail "$png ist $(png_size "$png") groß, nicht $dir"
  sizes=$((sizes + 1))
done
[ -f "$root/share/icons/hicolor/48x48/apps/$icon.png" ] || fail "kein Symbol in 48x48"
[ "$sizes" -ge 4 ] || fail "nur $sizes PNG-Größen des Symbols"
# Man pages are gzip files that unpack to the pages of the repository.
for page in klingelwerk.1 klingelwerk-info.1; do
  gzip -dc "$root/share/man/man1/$page.gz" | cmp -s - "$here/../../packaging/man/$page" ||
    fail "share/man/man1/$page.gz ist nicht packaging/man/$page"
done

# AppStream's view of the tree: metainfo valid and its desktop entry present.
if command -v appstreamcli > /dev/null; then
  out=$(appstreamcli validate-tree --no-net "$root" 2>&1) || fail "appstreamcli validate-tree: $out"
fi

# Nothing installed may name the prefix it was installed to.
if grep -rlF "$work/first" "$root" > "$work/naming-prefix.txt"; then
  fail "nennen den ersten Installationsort: $(tr '\n' ' ' < "$work/naming-prefix.txt")"
fi

# The moved programs. 2026-03-10 is a Tuesday in term time; 09:00 Berlin time
# lies in the "2. Stunde" of the bell schedule (08:40 to 09:25).
info=$root/bin/klingelwerk-info
out=$("$info" state --json 2026-03-10T09:00:00+01:00) || fail "state --json endete mit $?"
[[ $out == *'"status":"2. Stunde"'* ]] || fail "state --json: $out"
"$info" state --json > "$work/now.json" || fail "state --json (jetzt) endete mit $?"
grep -q '^{"instant":' "$work/now.json" || fail "state --json (jetzt): $(cat "$work/now.json")"
out=$("$info" check-calendar --strict) || fail "check-calendar --strict endete mit $?: $out"
[[ $out == *"„$root/share/klingelwerk/calendar.json“"* ]] ||
  fail "check-calendar las nicht den verschobenen Kalender: $out"

# Without its calendar the moved tree fails, although the build tree still has
# one: it does not fall back on anything outside itself.
mv "$root/share/klingelwerk/calendar.json" "$work/calendar.json"
if "$info" state > "$work/out.txt" 2> "$work/err.txt"; then
  fail "state lief ohne Ferienkalender"
fi
grep -qE 'Ferienkalender( „[^“]*“)? fehlt im App-Paket\.' "$work/err.txt" || fail "state ohne Kalender: $(cat "$work/err.txt")"
echo "in Ordnung: $root"
