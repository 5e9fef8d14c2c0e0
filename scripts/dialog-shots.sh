#!/usr/bin/env bash
# Screenshots of every dialog panel, the alert, the progress overlay, the about panel and the
# plug-ins page with its scan windows and messages and the preset bar's replace question in English
# and Chinese at display scale 1 and 2:
#   scripts/dialog-shots.sh [OUTPUT_FOLDER]  (default dialog-shots)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="${KLANGORN_BUILD_DIR:-$top/build}"
out=$(realpath -m "${1:-dialog-shots}")
mkdir -p "$out"
for lang in en_GB.UTF-8 zh_CN.UTF-8; do
    for scale in 1 2; do
        LC_ALL= LANG=$lang xvfb-run -a "$build/bin/klangorn_dialog_shots" --out "$out" --scale "$scale"
    done
done
ls "$out"/*.png
