#!/usr/bin/env bash
# Screenshots of the control gallery in English and Chinese at display scale 1 and 2, each on a
# virtual X display of its own, once with the combo box's pop-up open, once with the "File"
# menu open, once with the number slider's entry open and once while a panel border is dragged:  scripts/gallery-shots.sh [OUTPUT_FOLDER]   (default gallery-shots)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="${KLANGORN_BUILD_DIR:-$top/build}"
out=$(realpath -m "${1:-gallery-shots}")
mkdir -p "$out"

for lang in en_GB.UTF-8 zh_CN.UTF-8; do
    for scale in 1 2; do
      for popup in combo menu edit border; do
        fifo=$(mktemp -u)
        mkfifo "$fifo"
        Xvfb -displayfd 3 -screen 0 3300x1800x24 -nolisten tcp 3>"$fifo" &
        xvfb=$!
        display=":$(head -n 1 "$fifo")"
        rm -f "$fifo"
        shot="$out/gallery-${lang%%_*}-scale$scale-$popup.png"
        menu=()
        [ "$popup" = menu ] && menu=(--menu)
        [ "$popup" = edit ] && menu=(--edit)
        [ "$popup" = border ] && menu=(--border)
        LC_ALL= LANG=$lang DISPLAY=$display "$build/bin/klangorn_gallery" --scale "$scale" --shot "$shot" "${menu[@]}" || true
        kill "$xvfb"; wait "$xvfb" 2>/dev/null || true
        # Only the part of the display the windows cover.
        convert "$shot" -trim +repage "$shot"
        echo "$shot"
      done
    done
done
