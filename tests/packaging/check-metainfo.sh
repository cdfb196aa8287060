#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# appstreamcli validate --no-net on the configured metainfo file, and on the
# form that the optional web and screenshot addresses produce; an address that
# is not https must be refused when the file is written.
# Arguments: configured file, packaging/metainfo.cmake, scratch folder.
here=$(dirname "$0")
source "$here/common.sh"
need appstreamcli appstream
configured=$1 writer=$2 work=$3
rm -rf "$work"
mkdir -p "$work"

validate() {
  local out
  out=$(appstreamcli validate --no-net "$1" 2>&1) || fail "$1: $out"
  echo "$out"
}

validate "$configured"

full=$work/with-urls.metainfo.xml
cmake -DOUTPUT="$full" -DWEB_URL='https://schule.example/uhr?a=1&b=2' \
  -DSCREENSHOT_URL='https://schule.example/klingelwerk/screenshots/' -P "$writer"
validate "$full"
grep -q '<image type="source">https://schule.example/klingelwerk/screenshots/compact-light.png</image>' "$full" ||
  fail "kein Bild der kompakten Ansicht in $full"
grep -q '<image type="source">https://schule.example/klingelwerk/screenshots/full-light.png</image>' "$full" ||
  fail "kein Bild der großen Ansicht in $full"
grep -q '<url type="homepage">https://schule.example/uhr?a=1&amp;b=2</url>' "$full" ||
  fail "Homepage fehlt oder ist nicht maskiert in $full"

bare=$work/without-urls.metainfo.xml
cmake -DOUTPUT="$bare" -P "$writer"
validate "$bare"
! grep -q '<screenshots>\|<url ' "$bare" || fail "$bare nennt Adressen, obwohl keine angegeben sind"

for bad in 'http://schule.example/shots' 'file:///usr/share/doc/klingelwerk' 'docs/screenshots'; do
  if cmake -DOUTPUT="$work/bad.xml" -DSCREENSHOT_URL="$bad" -P "$writer" > /dev/null 2>&1; then
    fail "die Adresse $bad wurde angenommen"
  fi
done
echo "in Ordnung"
