#!/usr/bin/env bash
# Screenshots of the preferences window and its General and Audio pages in English and Chinese at
# display scale 1 and 2, with a private profile:  scripts/preference-shots.sh [OUTPUT_FOLDER]  (default preference-shots)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="${KLANGORN_BUILD_DIR:-$top/build}"
out=$(realpath -m "${1:-preference-shots}")
mkdir -p "$out"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
for lang in en_GB.UTF-8 zh_CN.UTF-8; do
    for scale in 1 2; do
        HOME=$home LC_ALL= LANG=$lang xvfb-run -a "$build/bin/klangorn_preference_shots" --out "$out" --scale "$scale"
    done
done
ls "$out"/*.png
