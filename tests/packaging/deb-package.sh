#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package from the build tree, installs it into this machine
# with apt-get, runs the installed programs and purges the package again;
# afterwards the machine holds the same files as before.
# Arguments: build folder, scratch folder, app id, ON when klingelwerk is
# built, project version.
# The body is one block, read whole before it runs, so that editing this file
# while a run is waiting or installing cannot change what that run does.
{
here=$(dirname "$0")
source "$here/common.sh"
build=$1 work=$2 id=$3 gui=$4 version=$5

if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo > /dev/null && sudo -n true 2> /dev/null; then
  sudo=(sudo -n)
else
  skip "installiert das Paket ins System und braucht dazu root oder sudo ohne Passwort"
fi
for tool in apt-get dpkg dpkg-deb dpkg-query; do
  command -v "$tool" > /dev/null || skip "kein Debian-System ($tool fehlt)"
done
need flock util-linux
# RUN_SERIAL keeps other tests of this ctest away, but not the same test run
# from another build tree at the same time: one machine-wide lock for that.
lockdir=/run/lock
[ -d "$lockdir" ] && [ -w "$lockdir" ] || lockdir=/tmp
exec 9> "$lockdir/klingelwerk-package-test.lock"
flock -w 1500 9 || fail "wartete 25 Minuten auf $lockdir/klingelwerk-package-test.lock"

state() { dpkg-query -W -f='${db:Status-Status}' klingelwerk 2> /dev/null || true; }
case "$(state)" in
  "" | not-installed) ;;
  *) skip "klingelwerk ist auf diesem Rechner installiert ($(state)); der Test würde es entfernen" ;;
esac
need dpkg-shlibdeps dpkg-dev
need desktop-file-validate desktop-file-utils
need lintian lintian

rm -rf "$work"
mkdir -p "$work"
private_xdg "$work/xdg"
# The package holds every target, so the whole tree is built first.
cmake --build "$build" > "$work/build.log" 2>&1 || fail "cmake --build: $(tail -n 30 "$work/build.log")"
cpack -G DEB -B "$work" --config "$build/CPackConfig.cmake" > "$work/cpack.log" 2>&1 ||
  fail "cpack: $(cat "$work/cpack.log")"
arch=$(dpkg --print-architecture)
deb=$work/klingelwerk_${version}_${arch}.deb
[ -f "$deb" ] || fail "kein $(basename "$deb"); cpack schrieb: $(ls "$work")"

# The package itself.
[ "$(dpkg-deb -f "$deb" Package)" = klingelwerk ] || fail "Paketname $(dpkg-deb -f "$deb" Package)"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "Version $(dpkg-deb -f "$deb" Version)"
[ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] || fail "Architektur $(dpkg-deb -f "$deb" Architecture)"
depends=$(dpkg-deb -f "$deb" Depends)
# Worked out by dpkg-shlibdeps from the binaries, not written by hand.
for lib in libc6 libicu; do
  [[ $depends == *"$lib"* ]] || fail "Depends ohne $lib: $depends"
done
if [ "$gui" = ON ] && [[ $depends != *libqt6widgets6* ]]; then
  fail "Depends ohne libqt6widgets6: $depends"
fi
[[ $depends == *ca-certificates* ]] || [ "$gui" = OFF ] || fail "Depends ohne ca-certificates: $depends"
[[ $depends == *qt6-translations-l10n* ]] || [ "$gui" = OFF ] ||
  fail "Depends ohne qt6-translations-l10n: $depends"
# Debian's own check of the package: no error, no warning (the German words of
# its English spelling lists are overridden in packaging/debian/lintian-overrides).
lintian --fail-on error,warning --pedantic "$deb" > "$work/lintian.log" 2>&1 ||
  fail "lintian: $(grep -v '^N:' "$work/lintian.log")"
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|; s|/$||' | sed '/^$/d' > "$work/contents.txt"
if grep -v '^/usr\(/\|$\)' "$work/contents.txt"; then fail "Dateien außerhalb von /usr (oben)"; fi
if grep '\.cache$' "$work/contents.txt"; then fail "das Paket bringt einen Cache mit (oben)"; fi
# No maintainer scripts: the triggers of hicolor-icon-theme and
# desktop-file-utils update the icon and desktop caches.
dpkg-deb --ctrl-tarfile "$deb" | tar -t | sed 's|^\./||; /^$/d' | sort > "$work/control.txt"
[ "$(tr '\n' ' ' < "$work/control.txt")" = "control md5sums " ] ||
  fail "Steuerdateien: $(tr '\n' ' ' < "$work/control.txt")"

# What the machine holds of ours where the package installs. Only names with
# "klingelwerk" count, so that another program installed meanwhile does not
# fail the test; trigger caches are not ours.
snapshot() {
  {
    find /usr/bin /usr/share /usr/share/doc -maxdepth 1
    find /usr/share/applications /usr/share/metainfo /usr/share/icons/hicolor /usr/share/man/man1 2> /dev/null
  } | grep -i klingelwerk | grep -v '\.cache$' | sort || true
}
snapshot > "$work/before.txt"
# Files of ours that no package owns (an install into /usr by hand) would be
# overwritten by the package and removed with it.
[ ! -s "$work/before.txt" ] ||
  skip "in /usr liegen schon Dateien von Klingelwerk, die kein Paket besitzt: $(tr '\n' ' ' < "$work/before.txt")"

installed=no
purge() {
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get remove --purge -y -o DPkg::Lock::Timeout=300 klingelwerk \
    > "$work/remove.log" 2>&1
}
trap '[ "$installed" = no ] || purge || true' EXIT
installed=yes
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends \
  -o DPkg::Lock::Timeout=300 "$deb" > "$work/install.log" 2>&1 ||
  fail "apt-get install: $(tail -n 30 "$work/install.log")"
[ "$(state)" = installed ] || fail "nach apt-get install: $(state)"

# The installed programs, from /usr/bin. 2026-03-10 09:00 in Berlin lies in the
# "2. Stunde" (08:40 to 09:25) of a Tuesday in term time.
out=$(/usr/bin/klingelwerk-info state --json 2026-03-10T09:00:00+01:00) || fail "state --json endete mit $?"
[[ $out == *'"status":"2. Stunde"'* ]] || fail "state --json: $out"
out=$(/usr/bin/klingelwerk-info state --json) || fail "state --json (jetzt) endete mit $?"
[[ $out == '{"instant":'* ]] || fail "state --json (jetzt): $out"
out=$(/usr/bin/klingelwerk-info check-calendar --strict) || fail "check-calendar --strict endete mit $?: $out"
[[ $out == *'„/usr/share/klingelwerk/calendar.json“'* ]] || fail "check-calendar: $out"
bins=(/usr/bin/klingelwerk-info)
[ "$gui" = ON ] && bins+=(/usr/bin/klingelwerk)
for bin in "${bins[@]}"; do
  [ -x "$bin" ] || fail "$bin fehlt"
  if ldd "$bin" | grep 'not found'; then fail "$bin: Bibliotheken fehlen (oben)"; fi
done

entry=/usr/share/applications/$id.desktop
[ -f "$entry" ] || fail "$entry fehlt"
bash "$here/check-desktop-entries.sh" "$entry" "/usr/share/klingelwerk/autostart/$id.desktop"
[ "$(desktop_key "$entry" Icon)" = "$id" ] || fail "$entry nennt das Symbol $(desktop_key "$entry" Icon)"
for icon in "/usr/share/icons/hicolor/scalable/apps/$id.svg" "/usr/share/icons/hicolor/48x48/apps/$id.png"; do
  [ -f "$icon" ] || fail "$icon fehlt"
done
[ -f "/usr/share/metainfo/$id.metainfo.xml" ] || fail "/usr/share/metainfo/$id.metainfo.xml fehlt"
if command -v man > /dev/null; then
  for page in klingelwerk klingelwerk-info; do
    [ "$(man -w "$page" 2> /dev/null)" = "/usr/share/man/man1/$page.1.gz" ] || fail "man findet $page nicht"
  done
fi

purge || fail "apt-get remove --purge: $(tail -n 30 "$work/remove.log")"
installed=no
[ "$(state)" = not-installed ] || [ -z "$(state)" ] || fail "nach dem Entfernen: $(state)"
snapshot > "$work/after.txt"
diff -u "$work/before.txt" "$work/after.txt" > "$work/left.diff" || fail "zurückgeblieben oder verschwunden: $(cat "$work/left.diff")"
while IFS= read -r path; do
  [ -d "$path" ] || [ ! -e "$path" ] || fail "$path ist nach dem Entfernen noch da"
done < "$work/contents.txt"
echo "in Ordnung: $(basename "$deb"), Depends: $depends"
exit 0
}
