#!/usr/bin/env bash
# Screenshots of the batch window (idle and running) and of the batch export settings in English
# and Chinese at display scale 1 and 2:
#   scripts/batch-shots.sh [OUTPUT_FOLDER]  (default batch-shots)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="${KLANGORN_BUILD_DIR:-$top/build}"
out=$(realpath -m "${1:-batch-shots}")
mkdir -p "$out"
for lang in en_GB.UTF-8 zh_CN.UTF-8; do
    for scale in 1 2; do
        LC_ALL= LANG=$lang xvfb-run -a "$build/bin/klangorn_batch_shots" --out "$out" --scale "$scale"
    done
done
ls "$out"/*.png
