#!/usr/bin/env bash
# Builds the tests with sanitizers and runs them under a virtual X display:
#   build-asan  AddressSanitizer + UndefinedBehaviorSanitizer (and LeakSanitizer)
#   build-tsan  ThreadSanitizer
# Each runs every test once (interface and end-to-end scenarios included, no retries); any report
# fails the run. At the end of each run it prints how often each suppression matched, summed over
# every process, and the run's wall time.
# KLANGORN_SANITIZE_TESTS (a ctest -R regex) narrows the set while hunting a fault.
# Arguments: "asan", "tsan" or both (default both).
#   KLANGORN_JOBS=N  parallel compile and test jobs (default: all cores)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs="${KLANGORN_JOBS:-$(nproc)}"
kinds=("$@")
[[ ${#kinds[@]} -eq 0 ]] && kinds=(asan tsan)
KLANGORN_I386=0 "$top/scripts/setup.sh"

supp="$top/scripts/sanitizers"
# The sanitizers read their suppressions in every process, also in the programs the tests start as
# another user, who may not reach a checkout below a private folder: they read a copy anyone may.
readable_supp=$(mktemp -d /tmp/klangorn-sanitizer-suppressions.XXXXXX)
trap 'rm -rf "$readable_supp"' EXIT
cp "$supp"/*.supp "$readable_supp"/
chmod 755 "$readable_supp"
chmod 644 "$readable_supp"/*.supp

# The playback and recording tests run end to end through a JACK server without hardware, as in
# scripts/test.sh (a server of this run's own, named in JACK_DEFAULT_SERVER); without one they would skip.
export JACK_NO_START_SERVER=1 KLANGORN_REQUIRE_JACK=1
JACK_DEFAULT_SERVER=$(KLANGORN_BUILD_DIR="$top/build-asan" "$top/scripts/jack-server.sh" start)
export JACK_DEFAULT_SERVER
trap 'rm -rf "$readable_supp"; KLANGORN_BUILD_DIR="$top/build-asan" "$top/scripts/jack-server.sh" stop "$JACK_DEFAULT_SERVER"' EXIT

select=()
[[ -n "${KLANGORN_SANITIZE_TESTS:-}" ]] && select=(-R "$KLANGORN_SANITIZE_TESTS")

build_and_run() {
  local kind=$1 flags=$2 build="$top/build-$1"
  shift 2
  echo "=== $kind: building in $build"
  KLANGORN_BUILD_DIR="$build" KLANGORN_JOBS="$jobs" KLANGORN_BUILD_TYPE=RelWithDebInfo \
    "$top/scripts/build.sh" -DKLANGORN_BUILD_BENCH=OFF -DKLANGORN_TEST_TIMEOUT=1800 \
      -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
      -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags"
  echo "=== $kind: running the tests"
  local status=0 start=$SECONDS
  ( cd "$build" && xvfb-run -a -s "-screen 0 1280x800x24" \
      ctest --output-on-failure --timeout 1800 -j "$jobs" "$@" ) || status=$?
  echo "=== $kind: tests took $((SECONDS - start)) s"
  # The programs the tests start write their reports here too (a test may not see a child's exit).
  # Every file also holds its process's suppression statistics; anything else in it is a report.
  local files reports=0
  mapfile -t files < <(find "$report_dir" -type f -size +0 2>/dev/null | sort)
  echo "=== $kind: suppressions used (matches, summed over ${#files[@]} processes that wrote a file):"
  [[ ${#files[@]} -eq 0 ]] || awk -f "$supp/statistics.awk" "${files[@]}" | sort -k2
  for r in "${files[@]}"; do
    if awk -v reports=1 -f "$supp/statistics.awk" "$r" | grep -q .; then
      [[ $reports -gt 0 ]] || echo "=== $kind: sanitizer reports:"
      reports=$((reports + 1))
      echo "--- $r"; awk -v reports=1 -f "$supp/statistics.awk" "$r"
    fi
  done
  echo "=== $kind: $reports processes wrote a sanitizer report"
  [[ $reports -eq 0 ]] || status=1
  [[ $status -eq 0 ]] || exit "$status"
}

# Every report goes to a file here, from the test executables and from the programs they start
# (also those started as another user, hence a folder anyone may write to).
report_dir=$(mktemp -d /tmp/klangorn-sanitizer-reports.XXXXXX)
chmod 1777 "$report_dir"
for kind in "${kinds[@]}"; do
  rm -f "$report_dir"/*
  log="log_path=$report_dir/$kind"
  case "$kind" in
    asan)
      export ASAN_OPTIONS="$log:detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1"
      export UBSAN_OPTIONS="$log:print_stacktrace=1:halt_on_error=1:suppressions=$readable_supp/ubsan.supp"
      export LSAN_OPTIONS="$log:suppressions=$readable_supp/lsan.supp:print_suppressions=1"
      build_and_run asan "-fsanitize=address,undefined -fno-omit-frame-pointer" "${select[@]}"
      ;;
    tsan)
      export TSAN_OPTIONS="$log:halt_on_error=1:second_deadlock_stack=1:print_suppressions=1:suppressions=$readable_supp/tsan.supp"
      build_and_run tsan "-fsanitize=thread -fno-omit-frame-pointer" "${select[@]}"
      ;;
    *) echo "unknown sanitizer '$kind' (asan or tsan)"; exit 2 ;;
  esac
done
echo "Sanitizer runs passed: ${kinds[*]}"
