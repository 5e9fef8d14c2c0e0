#!/usr/bin/env bash
# Extracts the i386 builds of the Debian VST plug-ins the hosting tests use into DEST (they cannot
# be installed beside the x86-64 ones). The 32-bit test run points VST_PATH at DEST/usr/lib/vst
# and DEST/usr/lib/lxvst. Usage: scripts/extract-i386-plugins.sh DEST [--tmpfs]
#
# --tmpfs, for runs under qemu-i386: the files go onto a tmpfs (/dev/shm) and DEST links to them.
# Under qemu-i386 the 64-bit kernel hands ext4's 64-bit directory offsets to the emulated program,
# and glibc's readdir in a 32-bit program built without large-file support then fails ("Value too
# large for defined data type"). LSP's per-plug-in files are such programs: they list their folder
# to find their core library, and on ext4 they find nothing. tmpfs offsets are small. A 32-bit
# program the kernel runs directly gets 32-bit offsets, so the native run extracts onto DEST. The
# tmpfs copy is memory: the caller removes it when done (remove_tmpfs_copy below).
set -euo pipefail

dest="${1:?usage: $0 DEST [--tmpfs]}"
tmpfs=0
[[ "${2:-}" == --tmpfs ]] && tmpfs=1
packages=(dpf-plugins-vst lsp-plugins-vst dragonfly-reverb-vst)

# Already there (and, for --tmpfs, on the tmpfs).
if [[ -d "$dest/usr/lib/vst" && -d "$dest/usr/lib/lxvst" ]] && [[ $tmpfs == 0 || -L "$dest" ]]; then
  exit 0
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# A link left from before a restart points at a tmpfs folder that is gone.
if [[ -L "$dest" ]]; then
  rm -f "$dest"
fi
if [[ $tmpfs == 1 && -d /dev/shm && -w /dev/shm ]]; then
  mkdir -p "$(dirname "$dest")"
  rm -rf "$dest"
  ln -s "$(mktemp -d /dev/shm/klangorn-vst-i386.XXXXXX)" "$dest"
else
  [[ $tmpfs == 1 ]] && echo "=== /dev/shm is not writable: extracting onto $dest; the LSP plug-ins will not load under qemu-i386"
  mkdir -p "$dest"
fi

# apt-get download needs no root; it writes into the current folder.
( cd "$work" && apt-get download "${packages[@]/%/:i386}" )
for deb in "$work"/*.deb; do
  dpkg-deb -x "$deb" "$dest/"
done
echo "i386 plug-ins extracted into $dest ($(readlink -f "$dest"))"
