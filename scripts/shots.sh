#!/usr/bin/env bash
# Screenshots of Klangorn's windows in English and Chinese at display scale 1 and 2, each run on a
# virtual X display of its own with a private profile, from an existing build:
#   scripts/shots.sh WHAT [OUTPUT_FOLDER] [FILE...]      (default folder: shots/WHAT)
# WHAT is one of
#   dialogs            every dialog panel, the alert, the progress overlay, the about panel, the
#                      plug-ins page with its scan windows and messages, the preset bar's question,
#                      the raw import's box about an offset past the end of its file, the box of
#                      a take the audio device's loss ended
#   batch              the batch window (idle and running), the boxes of a cancelled batch, of a
#                      batch whose plug-in failed to load and of a Go refused for a plug-in that is
#                      gone, the question of a quit while a batch runs, and the batch export settings
#   preferences        the preferences window in front of its General and Audio pages, and the pages
#   processor-editors  the processor editors and the level and loudness meter views (a signal
#                      through those that show one)
#   gallery            every control the look and feel draws, once each with the combo box's pop-up,
#                      the "File" menu, the number slider's entry open and a panel border dragged
#   editors            the preview window (the editor above the transport bar over a generated
#                      stereo file), drawn by the interface test that checks it
#   main-window        the main window at its first start; FILEs given are opened by each start;
#                      KLANGORN_SHOT_SCREEN=WxH uses that screen at both scales (default 1920x1080,
#                      3840x2160 at scale 2); KLANGORN_SHOT_SETTINGS=FILE starts each run from that
#                      Settings.xml (units, spectrogram, ...) instead of none
#   all                every one of these, each into a sub-folder of OUTPUT_FOLDER (default shots)
# File names carry the language (en; cn or zh) and the display scale (scale1, scale2).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="${KLANGORN_BUILD_DIR:-$top/build}"
kinds=(dialogs batch preferences processor-editors gallery editors main-window)
languages=(en_GB.UTF-8 zh_CN.UTF-8)

usage() {
    sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//' >&2
    exit 2
}

# start_display SIZE: an X server of our own (never a fixed display number); sets display, xvfb.
start_display() {
    local fifo
    fifo=$(mktemp -u)
    mkfifo "$fifo"
    # Xvfb reports each display number it finds taken while looking for a free one.
    Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp 3>"$fifo" 2>/dev/null &
    xvfb=$!
    display=":$(head -n 1 "$fifo")"
    rm -f "$fifo"
}

stop_display() {
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
}

# with_profile COMMAND...: runs the command with a fresh, private HOME and settings folder.
with_profile() {
    local home status=0
    home=$(mktemp -d)
    HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$home" "$@" || status=$?
    rm -rf "$home"
    return $status
}

# The kinds klangorn_shots renders itself: one run per language and scale.
tool_shots() {
    local what=$1 out=$2 lang scale
    for lang in "${languages[@]}"; do
        for scale in 1 2; do
            start_display 1280x1024
            LC_ALL= LANG=$lang DISPLAY=$display with_profile "$build/bin/klangorn_shots" "$what" --out "$out" --scale "$scale" \
                || { stop_display; return 1; }
            stop_display
        done
    done
    ls "$out"/*.png
}

gallery_shots() {
    local out=$1 lang scale popup shot
    for lang in "${languages[@]}"; do
        for scale in 1 2; do
            for popup in combo menu edit border; do
                start_display 3300x1800
                shot="$out/gallery-${lang%%_*}-scale$scale-$popup.png"
                local options=()
                [ "$popup" = combo ] || options=("--$popup")
                LC_ALL= LANG=$lang DISPLAY=$display with_profile \
                    "$build/bin/klangorn_shots" gallery --scale "$scale" --shot "$shot" "${options[@]}" || true
                stop_display
                # Only the part of the display the windows cover.
                convert "$shot" -trim +repage "$shot"
                echo "$shot"
            done
        done
    done
}

editor_shots() {
    local out=$1
    start_display 1280x800
    (cd "$build/bin" && KLANGORN_SHOT_DIR="$out" JACK_NO_START_SERVER=1 DISPLAY=$display \
        ./klangorn_tests_ui --gtest_filter='EditorPreview.*') || { stop_display; return 1; }
    stop_display
    ls "$out"/editor-*.png
}

# grab SIZE FILE: the whole display, without the pointer.
grab() {
    ffmpeg -loglevel error -y -f x11grab -draw_mouse 0 -video_size "$1" -i "$display" -frames:v 1 "$2"
}

main_window_shots() {
    local out=$1 lang scale size shot app home
    shift
    for lang in "${languages[@]}"; do
        for scale in 1 2; do
            size=${KLANGORN_SHOT_SCREEN:-1920x1080}
            [ "$scale" = 2 ] && [ -z "${KLANGORN_SHOT_SCREEN:-}" ] && size=3840x2160
            start_display "$size"
            shot="$out/main-window-${lang%%_*}-scale$scale.png"
            home=$(mktemp -d)
            if [ -n "${KLANGORN_SHOT_SETTINGS:-}" ]; then
                mkdir -p "$home/.config/Quellmoor/Klangorn"
                cp "$KLANGORN_SHOT_SETTINGS" "$home/.config/Quellmoor/Klangorn/Settings.xml"
            fi
            HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$home" LC_ALL= LANG=$lang DISPLAY=$display \
                KLANGORN_DISPLAY_SCALE=$scale KLANGORN_AUTOQUIT_MS=60000 "$build/bin/Klangorn" "$@" >/dev/null 2>&1 &
            app=$!
            for _ in $(seq 300); do
                DISPLAY=$display xdotool search --name '^Klangorn$' >/dev/null 2>&1 && break
                sleep 0.1
            done
            # The window is drawn once two grabs in a row are the same (at most about 30 s).
            grab "$size" "$shot"
            for _ in $(seq 60); do
                sleep 0.5
                grab "$size" "$shot.next.png"
                cmp -s "$shot" "$shot.next.png" && break
                mv "$shot.next.png" "$shot"
            done
            rm -f "$shot.next.png"
            kill -TERM "$app" 2>/dev/null || true
            wait "$app" 2>/dev/null || true
            rm -rf "$home"
            stop_display
            echo "$shot"
        done
    done
}

# shoot WHAT FOLDER [FILE...]
shoot() {
    local what=$1 out
    out=$(realpath -m "$2")
    shift 2
    mkdir -p "$out"
    case "$what" in
        dialogs|batch|preferences|processor-editors) tool_shots "$what" "$out" ;;
        gallery) gallery_shots "$out" ;;
        editors) editor_shots "$out" ;;
        main-window) main_window_shots "$out" "$@" ;;
        *) usage ;;
    esac
}

[ $# -ge 1 ] || usage
what=$1
shift
if [ "$what" = all ]; then
    out="${1:-shots}"
    shift || true
    for kind in "${kinds[@]}"; do
        shoot "$kind" "$out/$kind" "$@"
    done
else
    shoot "$what" "${1:-shots/$what}" "${@:2}"
fi
