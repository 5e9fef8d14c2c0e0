#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test under a virtual X display,
# then starts Klangorn itself and checks that it quits cleanly.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="${KLANGORN_BUILD_DIR:-$top/build}"
"$top/scripts/setup.sh"
"$top/scripts/build.sh"

jobs="${KLANGORN_JOBS:-$(nproc)}"
cd "$build"

# Playback and recording tests run end to end through a JACK server without hardware; they fail
# rather than skip when it is missing. A server that is already running is used and left alone.
export JACK_NO_START_SERVER=1 KLANGORN_REQUIRE_JACK=1
"$top/scripts/jack-server.sh" start
trap '"$top/scripts/jack-server.sh" stop' EXIT

xvfb-run -a -s "-screen 0 1280x800x24" \
  ctest --output-on-failure --timeout 900 -j "$jobs"
"$top/scripts/jack-server.sh" stop
trap - EXIT

echo "Starting Klangorn under Xvfb (it quits by itself after 2 s)"
# A private profile: the run must not touch the real user's settings, and its settings file
# shows that the quit sequence ran to the end (the version is written at shut-down).
apphome=$(mktemp -d)
trap 'rm -rf "$apphome"' EXIT
HOME="$apphome" XDG_CONFIG_HOME="$apphome/.config" KLANGORN_AUTOQUIT_MS=2000 \
  timeout 60 xvfb-run -a -s "-screen 0 1280x800x24" "$build/bin/Klangorn"
settings="$apphome/.config/Quellmoor/Klangorn/Settings.xml"
if ! grep -q '<VALUE name="Version" val="1.1.5"/>' "$settings" 2>/dev/null; then
  echo "Klangorn quit without writing its settings ($settings)"
  exit 1
fi
echo "Klangorn started and quit cleanly"
