#!/usr/bin/env bash
# Builds the tests with sanitizers and runs them under a virtual X display:
#   build-asan  AddressSanitizer + UndefinedBehaviorSanitizer (and LeakSanitizer): every test
#   build-tsan  ThreadSanitizer: the tests that run threads (the engine, documents and the edit
#               actions on their job pools, playback and recording through the no-hardware device
#               and JACK, change messages, logger, message boxes, parameter-bound controls
#               refreshed from other threads); KLANGORN_TSAN_TESTS (a ctest
#               -R regex) changes the set
# Any report fails the run. Arguments: "asan", "tsan" or both (default both).
#   KLANGORN_JOBS=N  parallel compile and test jobs (default: all cores)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs="${KLANGORN_JOBS:-$(nproc)}"
kinds=("$@")
[[ ${#kinds[@]} -eq 0 ]] && kinds=(asan tsan)
KLANGORN_I386=0 "$top/scripts/setup.sh"

# The playback and recording tests run end to end through a JACK server without hardware, as in
# scripts/test.sh; without one they would skip.
export JACK_NO_START_SERVER=1 KLANGORN_REQUIRE_JACK=1
mkdir -p "$top/build-asan"
KLANGORN_BUILD_DIR="$top/build-asan" "$top/scripts/jack-server.sh" start
trap 'KLANGORN_BUILD_DIR="$top/build-asan" "$top/scripts/jack-server.sh" stop' EXIT

tsan_tests="${KLANGORN_TSAN_TESTS:-^(EngineTest|VAudioEngine[A-Za-z]*|VAudioFile|VLoadAction[A-Za-z]*|EditActions|VRemoveAction|VInsertAction|VCopyAction|VProcessAction|VNormalizeAction|VSampleTypeConvertAction|VSaveAction|VChangeBroadcaster|VLogger|VMessageBox|VSettingsCacheFolder|VPreviewGate|TrackTest|TransportTest|JackEndToEndTest|JackDummyServer|VAudioTrackLog|VTestAudioDevice[A-Za-z]*|ProcessorThreads|ProcessorDocumentBinding|QMHostParamControl)\\.}"
supp="$top/scripts/sanitizers"

build_and_run() {
  local kind=$1 flags=$2 build="$top/build-$1"
  shift 2
  echo "=== $kind: building in $build"
  KLANGORN_BUILD_DIR="$build" KLANGORN_JOBS="$jobs" KLANGORN_BUILD_TYPE=RelWithDebInfo \
    "$top/scripts/build.sh" -DKLANGORN_BUILD_BENCH=OFF \
      -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
      -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags"
  echo "=== $kind: running the tests"
  ( cd "$build" && xvfb-run -a -s "-screen 0 1280x800x24" \
      ctest --output-on-failure --timeout 1800 -j "$jobs" "$@" )
}

for kind in "${kinds[@]}"; do
  case "$kind" in
    asan)
      export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1"
      export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$supp/ubsan.supp"
      export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
      build_and_run asan "-fsanitize=address,undefined -fno-omit-frame-pointer"
      ;;
    tsan)
      export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$supp/tsan.supp"
      build_and_run tsan "-fsanitize=thread -fno-omit-frame-pointer" -R "$tsan_tests"
      ;;
    *) echo "unknown sanitizer '$kind' (asan or tsan)"; exit 2 ;;
  esac
done
echo "Sanitizer runs passed: ${kinds[*]}"
