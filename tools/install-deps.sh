#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages that are missing of tools/debian-packages.txt
# and of the lists named as arguments (test, fuzz, bench:
# tools/debian-packages-NAME.txt). Asks for nothing when all are there; as root
# it installs them, otherwise with sudo; without sudo it names the one command
# an administrator must run and fails.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
lists=("$here/debian-packages.txt")
for name in "$@"; do
  lists+=("$here/debian-packages-$name.txt")
done
mapfile -t wanted < <(cat "${lists[@]}" | sed 's/#.*//; s/[[:space:]]//g; /^$/d' | sort -u)
missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2> /dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

command=(apt-get install --no-install-recommends "${missing[@]}")
if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo > /dev/null; then
  sudo=(sudo)
else
  {
    echo "Es fehlen Debian-Pakete: ${missing[*]}"
    echo "Ohne root-Rechte und ohne sudo kann sie dieser Aufruf nicht installieren."
    echo "Ein Administrator installiert sie als root mit:"
    echo
    echo "  ${command[*]}"
    echo
  } >&2
  exit 1
fi
echo "Installiere fehlende Pakete: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" "${command[@]}" -y -qq
