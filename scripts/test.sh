#!/usr/bin/env bash
# Installs what is missing, then for each build (x86-64 in build/, 32-bit x86 in build-i386/):
# builds, runs every test once under a virtual X display (a failure fails the run: no retries),
# starts Klangorn and checks that it quits cleanly. Between the two, every fuzz target runs for a
# few seconds (build-fuzz/, see scripts/fuzz.sh). The fuzz targets and the 32-bit build compile
# at the lowest priority while the x86-64 tests run.
# The 32-bit programs run directly where the kernel executes them (checked with a small 32-bit
# program first) and then run the whole suite; elsewhere they run through qemu-i386 and the run
# keeps to the word-size-sensitive folders (KLANGORN_I386_TEST_FOLDERS).
#   KLANGORN_I386=0   skip the 32-bit build
#   KLANGORN_JOBS=N   parallel compile and test jobs (default: all cores)
#   KLANGORN_TEST_JOBS=N  parallel tests where they run natively (default: KLANGORN_JOBS, and
#                         two a core below four cores)
#   KLANGORN_UNITY_BUILD=OFF  compile file by file (default ON: sources in batches)
#   KLANGORN_I386_MODE=native|qemu  force how the 32-bit programs run (default: detected)
#   KLANGORN_I386_TEST_FOLDERS=LIST  test folders the emulated 32-bit run builds and runs (";"-separated)
#   KLANGORN_I386_SKIP=REGEX  tests of those folders the emulated 32-bit run leaves out
#   KLANGORN_FUZZ_SECONDS=N   seconds each fuzz target runs after the x86-64 tests (default 7;
#                             0 leaves the fuzz step out)
#   KLANGORN_FUZZ_ONLY=1      run the fuzz step alone (no other build, test or program start)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs="${KLANGORN_JOBS:-$(nproc)}"
# The tests spend about half their time waiting (on their X servers, the sound server, the programs
# they start): on two cores, two jobs kept the cores 55 % busy. Below four cores they run two a
# core; under the emulator, which keeps its core busy, one a core.
test_jobs="${KLANGORN_TEST_JOBS:-$(( jobs < 4 ? 2 * jobs : jobs ))}"
"$top/scripts/setup.sh"

# Ends every process still running from a build folder: a program or plug-in scan child that a
# test started and that outlived it (its command line names the folder, also under the emulator).
end_leftover_processes() {
  local build=$1
  pkill -KILL -f -- "$build/bin/" 2>/dev/null || true
}

# Playback and recording tests run end to end through a JACK server without hardware; they fail
# rather than skip when it is missing. The run has a server of its own, under a name of its own
# that its tests and programs reach through JACK_DEFAULT_SERVER: a second run, or the user's own
# server, is never used or stopped.
export JACK_NO_START_SERVER=1 KLANGORN_REQUIRE_JACK=1
JACK_DEFAULT_SERVER=$("$top/scripts/jack-server.sh" start)
export JACK_DEFAULT_SERVER
# A private profile for the program runs: they must not touch the real user's settings.
apphome=$(mktemp -d)
# The i386 plug-ins the emulated run puts on a tmpfs (see scripts/extract-i386-plugins.sh) are
# memory until the machine restarts: they go with the run.
i386_plugins="$top/build-i386/vst-i386"
remove_tmpfs_copy() {
  if [[ -L "$i386_plugins" && "$(readlink "$i386_plugins")" == /dev/shm/klangorn-vst-i386.* ]]; then
    rm -rf "$(readlink "$i386_plugins")"
    rm -f "$i386_plugins"
  fi
}
# Ends a process and every process below it.
end_tree() {
  local child
  for child in $(pgrep -P "$1" 2>/dev/null); do end_tree "$child"; done
  kill "$1" 2>/dev/null || true
}
background=
# Also on an early exit, nothing started from a build folder stays behind, nor a build still running.
trap '[[ -z "$background" ]] || end_tree "$background"; end_leftover_processes "${KLANGORN_BUILD_DIR:-$top/build}"; end_leftover_processes "$top/build-i386"
      "$top/scripts/jack-server.sh" stop "$JACK_DEFAULT_SERVER"; rm -rf "$apphome"; remove_tmpfs_copy' EXIT

timings=()

# How the 32-bit programs run: directly when the kernel executes a small 32-bit program, else
# through qemu-i386. Emulated, the run builds and runs only the test folders whose code depends on
# the word size and the calling convention (file offsets, cache positions, sample arithmetic, the
# plug-in ABI, the audio thread's atomics) and leaves out the peer-file tests, whose many
# ffmpeg/sox/flac starts from the emulated process hung once in a forked child before its exec.
i386_mode="${KLANGORN_I386_MODE:-}"
detect_i386_mode() {
  local probe
  probe=$(mktemp -d)
  printf 'int main (void) { return sizeof (void*) == 4 ? 0 : 1; }\n' > "$probe/p.c"
  if gcc -m32 -o "$probe/p" "$probe/p.c" 2>/dev/null && "$probe/p" 2>/dev/null; then
    echo native
  else
    echo qemu
  fi
  rm -rf "$probe"
}


# build_tree LABEL BUILD_DIR -- [cmake configure arguments]
build_tree() {
  local label=$1 build=$2
  if [[ "${3:-}" != "--" ]]; then
    echo "build_tree $label: expected -- before the cmake arguments" >&2
    exit 2
  fi
  shift 3
  local start=$SECONDS
  echo "=== $label: building in $build"
  KLANGORN_BUILD_DIR="$build" KLANGORN_JOBS="$jobs" "$top/scripts/build.sh" "$@"
  if [[ "$label" == i386 ]] && ! file -L "$build/bin/Klangorn" | grep -q 'ELF 32-bit'; then
    echo "=== $label: $build/bin/Klangorn is not a 32-bit program" >&2
    exit 1
  fi
  echo "=== $label: built in $((SECONDS - start)) s"
  timings+=("$label: build $((SECONDS - start)) s")
}

# test_tree LABEL BUILD_DIR PROGRAM_PREFIX CTEST_EXCLUDE [COSTS]: every test, then a start of the
# program. COSTS: the tests' costs to start from where the build folder has none of its own.
test_tree() {
  local label=$1 build=$2 prefix=$3 exclude=$4 seed_costs=${5:-}
  local exclude_args=()
  [[ -n "$exclude" ]] && exclude_args=(-E "$exclude")
  local built=$SECONDS
  echo "=== $label: running the tests"
  # Every test runs once: a failure fails the run. The end-to-end scenarios (ctest -L e2e) leave a
  # screenshot per step and an action log in e2e-artifacts.
  local status=0 parallel=$test_jobs
  [[ -z "$prefix" ]] || parallel=$jobs
  # A few tests take minutes each (emulated, one to four); without costs ctest starts them in name
  # order, and the last to start ran alone at the end (the loudness meter's, four minutes
  # emulated). The costs, in ctest's own format (name, runs, seconds), start the heaviest first:
  # emulated, those of an emulated run's log (scripts/i386-qemu-test-costs.txt); natively, the
  # x86-64 run's of the same tests. A build folder that already has its own costs keeps them.
  local costs="$build/Testing/Temporary/CTestCostData.txt"
  if [[ -n "$seed_costs" && -s "$seed_costs" && ! -e "$costs" ]]; then
    mkdir -p "$(dirname "$costs")"
    cp "$seed_costs" "$costs"
  fi
  # -noreset: the tests that share this server connect and leave all the time; without it the
  # server resets whenever its last client leaves, and a test connecting just then loses its
  # connection (the likeliest cause of a 32-bit test once ending with SIGPIPE before any output).
  ( cd "$build" && KLANGORN_E2E_ARTIFACTS="$build/e2e-artifacts" xvfb-run -a -s "-screen 0 1280x800x24 -noreset" \
      ctest --output-on-failure --timeout 900 -j "$parallel" "${exclude_args[@]}" ) || status=$?
  end_leftover_processes "$build"
  [[ $status -eq 0 ]] || exit "$status"
  echo "=== $label: starting Klangorn under Xvfb (it quits by itself after 2 s)"
  # The settings file shows that the quit sequence ran to the end (the version is written at
  # shut-down).
  rm -rf "${apphome:?}"/.config
  # Emulated, the program plays on the device without hardware: an emulated JACK client sometimes
  # hangs inside libjack while it opens or closes its client (see the JACK tests' skip).
  local device=()
  [[ -z "$prefix" ]] || device=(KLANGORN_TEST_AUDIO_DEVICE=1)
  env "${device[@]}" HOME="$apphome" XDG_CONFIG_HOME="$apphome/.config" XDG_RUNTIME_DIR="$apphome" KLANGORN_AUTOQUIT_MS=2000 \
    timeout 120 xvfb-run -a -s "-screen 0 1280x800x24 -noreset" $prefix "$build/bin/Klangorn"
  local settings="$apphome/.config/Quellmoor/Klangorn/Settings.xml"
  if ! grep -q '<VALUE name="Version" val="1.1.5"/>' "$settings" 2>/dev/null; then
    echo "=== $label: Klangorn quit without writing its settings ($settings)"
    exit 1
  fi
  echo "=== $label: Klangorn started and quit cleanly"
  timings+=("$label: tests $((SECONDS - built)) s")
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
# Line tables only (-g1) instead of full debug information: a backtrace still names functions,
# files and lines, and the batches compile about a quarter faster.
build_flags=(-DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG")
# The test sources at -O1: they compile about a third faster, and the code they test stays at -O2.
build_flags+=(-DKLANGORN_TEST_OPTIMIZATION=-O1)
x86_build="${KLANGORN_BUILD_DIR:-$top/build}"
# The benchmarks (bench/, scripts/bench.sh) are not run here: neither build compiles them.
build_tree "x86-64" "$x86_build" -- "$unity" "${build_flags[@]}" -DKLANGORN_TEST_FOLDERS= -DKLANGORN_BUILD_BENCH=OFF

i386_args=()
if [[ "${KLANGORN_I386:-1}" != 0 ]]; then
  [[ -n "$i386_mode" ]] || i386_mode=$(detect_i386_mode)
  if [[ "$i386_mode" == native ]]; then
    # A 32-bit JACK client talks to the 64-bit server, so the JACK tests run here too.
    echo "=== i386: this kernel runs 32-bit programs directly: the whole suite runs natively"
    i386_args=(-DCMAKE_TOOLCHAIN_FILE="$top/cmake/i386.cmake" -DKLANGORN_I386_NATIVE=ON "$unity" "${build_flags[@]}"
               -DKLANGORN_TEST_FOLDERS= -DKLANGORN_BUILD_BENCH=OFF)
  else
    i386_folders="${KLANGORN_I386_TEST_FOLDERS:-document;dsp;processors;plugins;playback;batch;platform}"
    # Left out as well: the loudness meter's EBU cases at 44.1 kHz. The 48 kHz row runs the same
    # code through the same cases, and each row takes about five minutes under the emulator.
    # And the JACK server loss test: it starts and kills a server of its own, which an emulated
    # client cannot use (the other JACK tests skip there), and under the emulator it hung. And the
    # five-minute MP3 left during a take: each of its two saves takes minutes under the emulator;
    # the rows of the same tests on short files run.
    i386_skip="${KLANGORN_I386_SKIP:-VPeerFileConformance|VMeterEngineLoudness\..*/44100|JackServerLoss|LeavingWhileRecording\.ALongMp3}"
    # Under the emulator the JACK tests skip (they say so, tests/support/PlaybackTestSupport.h): an
    # emulated client cannot keep the server's cycle, and it sometimes hung while it opened or
    # closed its client. Playback and recording on the device without hardware still run.
    echo "=== i386: this kernel does not run 32-bit programs: they run through qemu-i386, and the run"
    echo "    keeps to the folders $i386_folders (without $i386_skip)"
    i386_args=(-DCMAKE_TOOLCHAIN_FILE="$top/cmake/i386.cmake" -DKLANGORN_I386_NATIVE=OFF "$unity" "${build_flags[@]}"
               -DKLANGORN_TEST_FOLDERS="$i386_folders" -DKLANGORN_BUILD_BENCH=OFF)
  fi
fi

# The fuzz targets and the 32-bit build compile while the x86-64 tests run, at the lowest priority:
# the tests spend about half their time waiting (see test_jobs), and the compilers take the idle
# cores without slowing them. Their output follows the tests' in the log.
background_log=$(mktemp)
(
  renice -n 19 -p "$BASHPID" >/dev/null || true
  ionice -c 3 -p "$BASHPID" 2>/dev/null || true
  if [[ "${KLANGORN_FUZZ_SECONDS:-7}" != 0 ]]; then
    KLANGORN_FUZZ_BUILD_ONLY=1 KLANGORN_FUZZ_BUILD_DIR="$top/build-fuzz" KLANGORN_JOBS="$jobs" "$top/scripts/fuzz.sh" || exit 1
  fi
  if [[ ${#i386_args[@]} -gt 0 ]]; then
    build_tree "i386" "$top/build-i386" -- "${i386_args[@]}" || exit 1
  fi
) > "$background_log" 2>&1 &
background=$!

test_tree "x86-64" "$x86_build" "" ""
echo "=== waiting for the fuzz and 32-bit builds"
background_status=0
wait "$background" || background_status=$?
background=
cat "$background_log"
rm -f "$background_log"
[[ $background_status -eq 0 ]] || exit "$background_status"

run_fuzz
if [[ ${#i386_args[@]} -gt 0 ]]; then
  # The plug-in hosting tests load the i386 builds of the Debian plug-ins from the build folder
  # (emulated, a link to a tmpfs copy: see scripts/extract-i386-plugins.sh).
  tmpfs_option=()
  [[ "$i386_mode" == native ]] || tmpfs_option=(--tmpfs)
  "$top/scripts/extract-i386-plugins.sh" "$i386_plugins" "${tmpfs_option[@]}" \
    || echo "=== i386: the i386 plug-ins could not be fetched; the tests that need them skip and say so"
  if [[ "$i386_mode" == native ]]; then
    test_tree "i386" "$top/build-i386" "" "" "$x86_build/Testing/Temporary/CTestCostData.txt"
  else
    KLANGORN_REQUIRE_JACK=0 test_tree "i386" "$top/build-i386" "qemu-i386" "$i386_skip" "$top/scripts/i386-qemu-test-costs.txt"
  fi
fi

printf '%s\n' "${timings[@]}"
