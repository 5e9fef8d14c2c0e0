#!/usr/bin/env bash
# Installs the Debian packages listed in scripts/packages.txt that are missing.
# As root it runs apt-get; as another user it runs it through sudo when sudo is installed,
# otherwise it prints the command to run as root.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
list="${1:-$here/packages.txt}"
missing=()
while read -r pkg; do
  [[ -z "$pkg" || "$pkg" == \#* ]] && continue
  # One status line per known architecture (i386 too once it is enabled): any installed one counts.
  status=$(dpkg-query -W -f='${Status}\n' "$pkg" 2>/dev/null || true)
  grep -qx "install ok installed" <<< "$status" || missing+=("$pkg")
done < "$list"
if [[ ${#missing[@]} -eq 0 ]]; then
  exit 0
fi
cmd=(apt-get install -y --no-install-recommends "${missing[@]}")
if [[ $(id -u) -ne 0 ]]; then
  if command -v sudo >/dev/null 2>&1; then
    echo "Installing missing packages with sudo: ${missing[*]}"
    sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq || true
    sudo env DEBIAN_FRONTEND=noninteractive "${cmd[@]}"
    exit 0
  fi
  echo "Missing packages. Run as root:"
  echo "  apt-get update && DEBIAN_FRONTEND=noninteractive ${cmd[*]}"
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq || true
"${cmd[@]}"
