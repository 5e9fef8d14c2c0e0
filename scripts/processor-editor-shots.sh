#!/usr/bin/env bash
# Screenshots of the level and loudness meter views, the plain processor editors and the vocal removal,
# noise reduction, time and pitch and stereo enhancer editors in English and
# Chinese at display scale 1 and 2:
#   scripts/processor-editor-shots.sh [OUTPUT_FOLDER]  (default processor-editor-shots)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="${KLANGORN_BUILD_DIR:-$top/build}"
out=$(realpath -m "${1:-processor-editor-shots}")
mkdir -p "$out"
for lang in en_GB.UTF-8 zh_CN.UTF-8; do
    for scale in 1 2; do
        LC_ALL= LANG=$lang xvfb-run -a "$build/bin/klangorn_processor_editor_shots" --out "$out" --scale "$scale"
    done
done
ls "$out"/*.png
