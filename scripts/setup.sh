#!/usr/bin/env bash
# Installs the Debian packages listed in scripts/packages.txt and, for the 32-bit x86 build,
# scripts/packages-i386.txt (after enabling the i386 architecture) that are missing.
# KLANGORN_I386=0 leaves the 32-bit packages out. Given list files, installs only those.
# As root it runs apt-get; as another user it runs it through sudo when sudo is installed,
# otherwise it prints the commands to run as root.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [[ $# -gt 0 ]]; then
  lists=("$@")
else
  lists=("$here/packages.txt")
  [[ "${KLANGORN_I386:-1}" != 0 ]] && lists+=("$here/packages-i386.txt")
fi

native=$(dpkg --print-architecture)
need_i386=0
missing=()
for list in "${lists[@]}"; do
  while read -r pkg; do
    [[ -z "$pkg" || "$pkg" == \#* ]] && continue
    [[ "$pkg" == *:i386 ]] && need_i386=1
    # A plain name means the host's architecture (or "all"); with :i386 both may be installed.
    want="$native all"
    [[ "$pkg" == *:* ]] && want=${pkg##*:}
    installed=0
    while read -r arch status; do
      [[ "$status" == "install ok installed" && " $want " == *" $arch "* ]] && installed=1
    done < <(dpkg-query -W -f='${Architecture} ${Status}\n' "${pkg%%:*}" 2>/dev/null || true)
    [[ $installed -eq 1 ]] || missing+=("$pkg")
  done < "$list"
done
if [[ ${#missing[@]} -eq 0 ]]; then
  exit 0
fi

add_arch=0
if [[ $need_i386 -eq 1 ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  add_arch=1
fi
cmd=(apt-get install -y --no-install-recommends "${missing[@]}")
if [[ $(id -u) -ne 0 ]]; then
  if command -v sudo >/dev/null 2>&1; then
    echo "Installing missing packages with sudo: ${missing[*]}"
    [[ $add_arch -eq 1 ]] && sudo dpkg --add-architecture i386
    sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq || true
    sudo env DEBIAN_FRONTEND=noninteractive "${cmd[@]}"
    exit 0
  fi
  echo "Missing packages. Run as root:"
  [[ $add_arch -eq 1 ]] && echo "  dpkg --add-architecture i386"
  echo "  apt-get update && DEBIAN_FRONTEND=noninteractive ${cmd[*]}"
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
[[ $add_arch -eq 1 ]] && dpkg --add-architecture i386
apt-get update -qq || true
"${cmd[@]}"
