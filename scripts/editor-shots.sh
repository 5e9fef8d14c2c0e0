#!/usr/bin/env bash
# Screenshots of the preview window (the editor above the transport bar over a generated stereo
# file) in English and Chinese at display scale 1 and 2:  scripts/editor-shots.sh [OUTPUT_FOLDER]
# (default editor-shots). Runs the interface test that draws them, from an existing build.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="${KLANGORN_BUILD_DIR:-$top/build}"
out=$(realpath -m "${1:-editor-shots}")
mkdir -p "$out"
(cd "$build/bin" && KLANGORN_SHOT_DIR="$out" JACK_NO_START_SERVER=1 \
    xvfb-run -a -s "-screen 0 1280x800x24" ./klangorn_tests_ui --gtest_filter='EditorPreview.*')
ls "$out"/editor-*.png
