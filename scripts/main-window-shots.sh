#!/usr/bin/env bash
# Screenshots of Klangorn's main window at its first start, in English and Chinese at display
# scale 1 and 2, each on a virtual X display of its own with a fresh profile:
#   scripts/main-window-shots.sh [OUTPUT_FOLDER] [FILE...]   (default main-window-shots)
# Files given are opened by each start (a start with files runs as an independent copy).
# KLANGORN_SHOT_SCREEN=WxH uses that screen at both scales (default 1920x1080, 3840x2160 at 2).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="${KLANGORN_BUILD_DIR:-$top/build}"
out=$(realpath -m "${1:-main-window-shots}")
shift || true
mkdir -p "$out"

for lang in en_GB.UTF-8 zh_CN.UTF-8; do
    for scale in 1 2; do
        size=${KLANGORN_SHOT_SCREEN:-1920x1080}
        [ "$scale" = 2 ] && [ -z "${KLANGORN_SHOT_SCREEN:-}" ] && size=3840x2160
        fifo=$(mktemp -u)
        mkfifo "$fifo"
        Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$fifo" &
        xvfb=$!
        display=":$(head -n 1 "$fifo")"
        rm -f "$fifo"
        home=$(mktemp -d)
        shot="$out/main-window-${lang%%_*}-scale$scale.png"
        HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$home" LC_ALL= LANG=$lang \
          DISPLAY=$display KLANGORN_DISPLAY_SCALE=$scale KLANGORN_AUTOQUIT_MS=30000 \
          "$build/bin/Klangorn" "$@" >/dev/null 2>&1 &
        app=$!
        for _ in $(seq 100); do
            DISPLAY=$display xdotool search --name '^Klangorn$' >/dev/null 2>&1 && break
            sleep 0.1
        done
        sleep 2
        ffmpeg -loglevel error -y -f x11grab -draw_mouse 0 -video_size "$size" -i "$display" -frames:v 1 "$shot"
        kill -TERM "$app" 2>/dev/null || true
        wait "$app" 2>/dev/null || true
        kill "$xvfb"; wait "$xvfb" 2>/dev/null || true
        rm -rf "$home"
        echo "$shot"
    done
done
