#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages that are missing of tools/debian-packages.txt
# and of the lists named as arguments (test, fuzz, bench:
# tools/debian-packages-NAME.txt). Asks for nothing when all are there; as root
# it installs them, otherwise with sudo when sudo needs no password; else it
# names the one command an administrator must run and fails.
# Afterwards no tinyproxy of Debian's runs or starts with the machine.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
lists=("$here/debian-packages.txt")
for name in "$@"; do
  lists+=("$here/debian-packages-$name.txt")
done
mapfile -t wanted < <(cat "${lists[@]}" | sed 's/#.*//; s/[[:space:]]//g; /^$/d' | sort -u)

installed() {
  dpkg-query -W -f='${Status}' "$1" 2> /dev/null | grep -q 'install ok installed'
}

# How this run gets root: itself, or sudo when it asks no password (a prompt
# would stop `make test` on a machine nobody watches). "none" otherwise.
if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo > /dev/null && sudo -n true 2> /dev/null; then
  as_root=(sudo -n)
else
  as_root=(none)
fi

# Debian's tinyproxy package starts a proxy for the whole machine on port 8888
# and starts it again at every boot. The tests run a tinyproxy of their own; a
# system one would be a service nobody asked for, and one the machine's users
# could reach. Also run when the package was there before this script.
# The daemon drops to the user tinyproxy; a test's own proxy runs as the
# tester. An ended daemon whose parent has not reaped it yet does not count.
system_proxy_running() {
  ps -u tinyproxy -o stat=,comm= 2> /dev/null | awk '$1 !~ /^Z/ && $2 == "tinyproxy" { f = 1 } END { exit !f }'
}

stop_system_proxy() {
  installed tinyproxy || return 0
  local running=no enabled=no i
  system_proxy_running && running=yes
  if [ -d /run/systemd/system ]; then
    systemctl is-active --quiet tinyproxy 2> /dev/null && running=yes
    systemctl is-enabled --quiet tinyproxy 2> /dev/null && enabled=yes
  else
    compgen -G '/etc/rc[S2345].d/S[0-9][0-9]tinyproxy' > /dev/null && enabled=yes
  fi
  [ "$running" = yes ] || [ "$enabled" = yes ] || return 0
  if [ "${as_root[*]}" = none ]; then
    echo "Hinweis: Der System-Proxy tinyproxy ist eingeschaltet (Port 8888); ohne root-Rechte bleibt er es." >&2
    echo "Ein Administrator schaltet ihn als root ab mit: systemctl disable --now tinyproxy" >&2
    echo "(ohne systemd: invoke-rc.d tinyproxy stop; update-rc.d tinyproxy disable)" >&2
    return 0
  fi
  echo "Schalte den System-Proxy tinyproxy ab (die Tests starten einen eigenen)"
  if [ -d /run/systemd/system ]; then
    "${as_root[@]}" systemctl disable --now --quiet tinyproxy
  else
    if command -v invoke-rc.d > /dev/null; then
      "${as_root[@]}" invoke-rc.d --quiet tinyproxy stop 2> /dev/null || true
    fi
    # invoke-rc.d ends with 0 also when a policy-rc.d (as in containers) denied
    # the stop, so what counts is whether the daemon is still there.
    if system_proxy_running && [ -x /etc/init.d/tinyproxy ]; then
      "${as_root[@]}" /etc/init.d/tinyproxy stop > /dev/null
    fi
    # The init script only sends the signal.
    for ((i = 0; i < 50; i++)); do
      system_proxy_running || break
      sleep 0.1
    done
    if system_proxy_running; then
      echo "Hinweis: tinyproxy läuft noch (Port 8888); es ließ sich nicht anhalten." >&2
    fi
    "${as_root[@]}" update-rc.d tinyproxy disable > /dev/null 2>&1 ||
      echo "Hinweis: update-rc.d tinyproxy disable ging nicht; tinyproxy könnte beim nächsten Hochfahren wieder laufen." >&2
    # A later boot with systemd reads the unit's links, not the runlevel links.
    if command -v systemctl > /dev/null; then
      "${as_root[@]}" systemctl disable --quiet tinyproxy > /dev/null 2>&1 || true
    fi
  fi
}

missing=()
for p in "${wanted[@]}"; do
  installed "$p" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  command=(apt-get install --no-install-recommends "${missing[@]}")
  if [ "${as_root[*]}" = none ]; then
    {
      echo "Es fehlen Debian-Pakete: ${missing[*]}"
      echo "Ohne root-Rechte und ohne sudo ohne Passwort kann sie dieser Aufruf nicht installieren."
      echo "Ein Administrator installiert sie als root mit:"
      echo
      echo "  ${command[*]}"
      echo
    } >&2
    exit 1
  fi
  echo "Installiere fehlende Pakete: ${missing[*]}"
  "${as_root[@]}" apt-get update -qq
  # Through env: sudo drops the caller's environment.
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive "${command[@]}" -y -qq
fi
stop_system_proxy
