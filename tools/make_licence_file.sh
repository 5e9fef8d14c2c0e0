#!/usr/bin/env bash
# Writes "LibLicense.txt": Klangorn's own licence, then for every library the program is linked
# against (the NEEDED entries of the executable) and every extra package named (compiled-in
# sources, the shipped font) the copyright file of its Debian package.
#
#   make_licence_file.sh <output> <executable> [extra Debian package ...]
set -euo pipefail
out=$1
binary=$2
shift 2

# Libraries of the executable's own architecture (the 32-bit build links the i386 ones).
if readelf -h "$binary" | grep -q 'ELF64'; then triplet=x86_64-linux-gnu; else triplet=i386-linux-gnu; fi

packages=()
while read -r soname; do
    # dpkg -S prints "package[:arch][, package...]: path"; the first package owns the library.
    owner=$(dpkg -S "*/$triplet/$soname" 2>/dev/null | head -n 1 | cut -d: -f1 | cut -d, -f1 || true)
    if [ -n "$owner" ]; then
        packages+=("$owner")
    else
        echo "make_licence_file.sh: no Debian package owns $soname" >&2
    fi
done < <(readelf -d "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
packages+=("$@")

tmp="$out.tmp"
{
    echo "Klangorn, an audio editor by Quellmoor"
    echo
    echo "Klangorn is free software: you can redistribute it and/or modify it under the terms of the"
    echo "GNU General Public License as published by the Free Software Foundation, either version 3"
    echo "of the License, or (at your option) any later version. It is built on JUCE, which Debian"
    echo "distributes under the GNU General Public License version 3."
    echo
    echo "This program is distributed in the hope that it will be useful, but WITHOUT ANY WARRANTY;"
    echo "without even the implied warranty of MERCHANTABILITY or FITNESS FOR A PARTICULAR PURPOSE."
    echo
    echo "The libraries and the font the program uses follow, each with the copyright and licence"
    echo "text of the Debian package it comes from. The full text of the GNU General Public License"
    echo "version 3 closes this file."
    for package in $(printf '%s\n' "${packages[@]}" | sort -u); do
        echo
        echo "================================================================================"
        echo "$package"
        echo "================================================================================"
        if [ -r "/usr/share/doc/$package/copyright" ]; then
            cat "/usr/share/doc/$package/copyright"
        else
            echo "(the package's copyright file is not installed on the build machine)"
        fi
    done
    echo
    echo "================================================================================"
    echo "GNU General Public License, version 3"
    echo "================================================================================"
    cat /usr/share/common-licenses/GPL-3
} > "$tmp"
mv "$tmp" "$out"
