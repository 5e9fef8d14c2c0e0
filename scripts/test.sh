#!/usr/bin/env bash
# Installs what is missing, then for each build (x86-64 in build/, 32-bit x86 in build-i386/):
# builds, runs every test under a virtual X display, starts Klangorn and checks that it quits
# cleanly. The 32-bit programs run through qemu-i386 (ctest uses it as the emulator). Between
# the two, every fuzz target runs for a few seconds (build-fuzz/, see scripts/fuzz.sh).
#   KLANGORN_I386=0   skip the 32-bit build
#   KLANGORN_JOBS=N   parallel compile and test jobs (default: all cores)
#   KLANGORN_UNITY_BUILD=OFF  compile file by file (default ON: sources in batches)
#   KLANGORN_I386_TEST_FOLDERS=LIST  test folders the 32-bit run builds and runs (";"-separated)
#   KLANGORN_I386_SKIP=REGEX  tests of those folders the 32-bit run leaves out
#   KLANGORN_FUZZ_SECONDS=N   seconds each fuzz target runs after the x86-64 tests (default 7;
#                             0 leaves the fuzz step out)
#   KLANGORN_FUZZ_ONLY=1      run the fuzz step alone (no other build, test or program start)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs="${KLANGORN_JOBS:-$(nproc)}"
"$top/scripts/setup.sh"

# Playback and recording tests run end to end through a JACK server without hardware; they fail
# rather than skip when it is missing. A server that is already running is used and left alone.
export JACK_NO_START_SERVER=1 KLANGORN_REQUIRE_JACK=1
"$top/scripts/jack-server.sh" start
# A private profile for the program runs: they must not touch the real user's settings.
apphome=$(mktemp -d)
trap '"$top/scripts/jack-server.sh" stop; rm -rf "$apphome"' EXIT

timings=()

# The 32-bit run builds and runs only the test folders whose code depends on the word size and the
# calling convention (file offsets, cache positions, sample arithmetic, the plug-in ABI, the audio
# thread's atomics); the interface folders (ui, preferences, e2e) run in the x86-64 build only, where
# their layout and events are the same. The README names what is left out and why.
i386_folders="${KLANGORN_I386_TEST_FOLDERS:-document;dsp;processors;plugins;playback;batch;platform}"
# Tests of those folders the 32-bit run leaves out (a ctest -E regex), named with the reason in the
# README: the peer-file tests, whose many ffmpeg/sox/flac starts from the emulated process hung once
# in a forked child before its exec.
i386_skip="${KLANGORN_I386_SKIP:-VPeerFileConformance}"

# run_build LABEL BUILD_DIR PROGRAM_PREFIX CTEST_EXCLUDE -- [cmake configure arguments]
run_build() {
  local label=$1 build=$2 prefix=$3 exclude=$4
  if [[ "${5:-}" != "--" ]]; then
    echo "run_build $label: expected -- before the cmake arguments" >&2
    exit 2
  fi
  shift 5
  local exclude_args=()
  [[ -n "$exclude" ]] && exclude_args=(-E "$exclude")
  local start=$SECONDS
  echo "=== $label: building in $build"
  KLANGORN_BUILD_DIR="$build" KLANGORN_JOBS="$jobs" "$top/scripts/build.sh" "$@"
  local built=$SECONDS
  if [[ -n "$prefix" ]] && ! file -L "$build/bin/Klangorn" | grep -q 'ELF 32-bit'; then
    echo "=== $label: $build/bin/Klangorn is not a 32-bit program" >&2
    exit 1
  fi
  echo "=== $label: running the tests"
  # A test that fails runs once more and counts as passed only if that run passes; the log keeps
  # both runs. The interface tests drive a real X server with real events, and on a loaded machine
  # a late focus or configure event can still beat a test's wait: a real fault fails twice.
  # The end-to-end scenarios (ctest -L e2e) leave a screenshot per step and an action log here.
  ( cd "$build" && KLANGORN_E2E_ARTIFACTS="$build/e2e-artifacts" xvfb-run -a -s "-screen 0 1280x800x24" \
      ctest --output-on-failure --timeout 900 --repeat until-pass:2 -j "$jobs" "${exclude_args[@]}" )
  # Under the emulator a plug-in scan child can outlive its passed test, waiting on a lock after
  # its parent is gone: leave none behind.
  pkill -f -- "$build/bin/klangorn_tests_.* --VPluginScan" || true
  echo "=== $label: starting Klangorn under Xvfb (it quits by itself after 2 s)"
  # The settings file shows that the quit sequence ran to the end (the version is written at
  # shut-down).
  rm -rf "${apphome:?}"/.config
  HOME="$apphome" XDG_CONFIG_HOME="$apphome/.config" XDG_RUNTIME_DIR="$apphome" KLANGORN_AUTOQUIT_MS=2000 \
    timeout 120 xvfb-run -a -s "-screen 0 1280x800x24" $prefix "$build/bin/Klangorn"
  local settings="$apphome/.config/Quellmoor/Klangorn/Settings.xml"
  if ! grep -q '<VALUE name="Version" val="1.1.5"/>' "$settings" 2>/dev/null; then
    echo "=== $label: Klangorn quit without writing its settings ($settings)"
    exit 1
  fi
  echo "=== $label: Klangorn started and quit cleanly"
  timings+=("$label: build $((built - start)) s, tests $((SECONDS - built)) s")
}

# The fuzz step: scripts/fuzz.sh builds the fuzz targets (fuzz/: only the reading and writing
# code, with clang, libFuzzer and the sanitizers) in build-fuzz and runs each for a few seconds;
# a crash, leak or hang fails the run and names the input that caused it.
run_fuzz() {
  local seconds="${KLANGORN_FUZZ_SECONDS:-7}" start=$SECONDS
  [[ "$seconds" == 0 ]] && return 0
  # A fixed seed: the same inputs here as on a developer's machine (scripts/fuzz.sh without a
  # seed is how new faults are hunted).
  KLANGORN_FUZZ_SEED="${KLANGORN_FUZZ_SEED:-1}" KLANGORN_FUZZ_BUILD_DIR="$top/build-fuzz" KLANGORN_JOBS="$jobs" \
    "$top/scripts/fuzz.sh" "$seconds"
  timings+=("fuzz: build and ${seconds} s per target $((SECONDS - start)) s")
}

if [[ "${KLANGORN_FUZZ_ONLY:-0}" == 1 ]]; then
  run_fuzz
  printf '%s\n' "${timings[@]}"
  exit 0
fi

# Both builds compile their sources in batches (KLANGORN_UNITY_BUILD, see cmake/KlangornCommon.cmake):
# most of a clean build's time is parsing the JUCE and GoogleTest headers, once per batch that way.
unity="-DKLANGORN_UNITY_BUILD=${KLANGORN_UNITY_BUILD:-ON}"
run_build "x86-64" "${KLANGORN_BUILD_DIR:-$top/build}" "" "" -- "$unity" -DKLANGORN_TEST_FOLDERS=
run_fuzz
if [[ "${KLANGORN_I386:-1}" != 0 ]]; then
  # No 32-bit JACK client library is installed: the i386 build's end-to-end JACK tests skip
  # (they say so); its playback and recording tests on the device without hardware still run.
  # The plug-in hosting tests load the i386 builds of the Debian plug-ins from the build folder
  # (a link to a tmpfs copy: see scripts/extract-i386-plugins.sh).
  "$top/scripts/extract-i386-plugins.sh" "$top/build-i386/vst-i386" \
    || echo "=== i386: the i386 plug-ins could not be fetched; the tests that need them skip and say so"
  KLANGORN_REQUIRE_JACK=0 run_build "i386" "$top/build-i386" "qemu-i386" "$i386_skip" -- \
    -DCMAKE_TOOLCHAIN_FILE="$top/cmake/i386.cmake" "$unity" -DKLANGORN_TEST_FOLDERS="$i386_folders" -DKLANGORN_BUILD_BENCH=OFF
fi

printf '%s\n' "${timings[@]}"
