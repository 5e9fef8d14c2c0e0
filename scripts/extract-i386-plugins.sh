#!/usr/bin/env bash
# Extracts the i386 builds of the Debian VST plug-ins the hosting tests use into DEST (they cannot
# be installed beside the x86-64 ones). The 32-bit test run points VST_PATH at DEST/usr/lib/vst
# and DEST/usr/lib/lxvst. Usage: scripts/extract-i386-plugins.sh DEST
set -euo pipefail

dest="${1:?usage: $0 DEST}"
packages=(dpf-plugins-vst lsp-plugins-vst dragonfly-reverb-vst)

if [[ -d "$dest/usr/lib/vst" && -d "$dest/usr/lib/lxvst" ]]; then
  exit 0
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$dest"

# apt-get download needs no root; it writes into the current folder.
( cd "$work" && apt-get download "${packages[@]/%/:i386}" )
for deb in "$work"/*.deb; do
  dpkg-deb -x "$deb" "$dest"
done
echo "i386 plug-ins extracted into $dest"
