#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The C++ files of the tree against .clang-format: lists the files that differ
# and fails, or with --fix formats them in place (make format).
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format > /dev/null || {
  echo "clang-format fehlt (Debian-Paket clang-format, steht in tools/debian-packages-lint.txt)" >&2
  exit 1
}
if git rev-parse --is-inside-work-tree > /dev/null 2>&1; then
  mapfile -t files < <(git ls-files -co --exclude-standard -- '*.cpp' '*.h')
else
  mapfile -t files < <(find app bench display schedule tests timekeeping tools -name '*.cpp' -o -name '*.h')
fi
if [ "${1:-}" = --fix ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -n 8 clang-format -i
  exit 0
fi
differ=()
for f in "${files[@]}"; do
  [ -f "$f" ] || continue
  cmp -s "$f" <(clang-format "$f") || differ+=("$f")
done
if [ ${#differ[@]} -gt 0 ]; then
  echo "Nicht nach .clang-format formatiert (make format behebt es):" >&2
  printf '  %s\n' "${differ[@]}" >&2
  exit 1
fi
echo "Format in Ordnung: ${#files[@]} Dateien"
