# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by the packaging checks. Sourced, not run.
set -euo pipefail

fail() {
  echo "FEHLER: $*" >&2
  exit 1
}

# ctest reports exit status 77 as skipped (SKIP_RETURN_CODE).
skip() {
  echo "Übersprungen: $*"
  exit 77
}

need() {
  command -v "$1" > /dev/null || fail "$1 fehlt (Debian-Paket $2, steht in tools/debian-packages.txt)"
}

# Points the programs' lookup at empty folders under $1 (all three created),
# so that no school file, calendar or kept state of this machine or its user
# (/etc/xdg/klingelwerk/, ~/.config/klingelwerk/) takes part in a check.
private_xdg() {
  mkdir -p "$1/config" "$1/config-dirs" "$1/state"
  export XDG_CONFIG_HOME="$1/config" XDG_CONFIG_DIRS="$1/config-dirs" XDG_STATE_HOME="$1/state"
}

# Width and height of a PNG file, from its IHDR chunk (bytes 16 to 23, big-endian).
png_size() {
  local b
  read -r -a b < <(od -An -tu1 -j16 -N8 "$1")
  echo "$(((b[0] << 24) | (b[1] << 16) | (b[2] << 8) | b[3]))x$(((b[4] << 24) | (b[5] << 16) | (b[6] << 8) | b[7]))"
}

# The value of KEY in the [Desktop Entry] group of FILE.
desktop_key() {
  sed -n '/^\[Desktop Entry\]/,/^\[/ s/^'"$2"'=//p' "$1" | head -n 1
}
