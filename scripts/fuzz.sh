#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/) with clang into build-fuzz, AddressSanitizer and
# UndefinedBehaviorSanitizer included, writes seed files with Klangorn's own writers (and WMA
# seeds with ffmpeg, as nothing of ours writes WMA), then runs each target for a while.
#   scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]    default 60 s, every target
# Targets: reader_wav reader_aiff reader_flac reader_ogg reader_mp3 reader_wma reader_raw tags.
# The build is fuzz/'s own CMake project: only the JUCE modules and our sources that reading,
# writing and tagging need (a few minutes on two cores), not the whole program.
# The corpus grows in build-fuzz/corpus/<target>; a crash, hang or leak leaves its input in
# build-fuzz/artifacts/ and fails the run (replay: build-fuzz/bin/fuzz_<target> FILE).
#   KLANGORN_JOBS=N              parallel compile jobs (default: all cores)
#   KLANGORN_FUZZ_BUILD_DIR=DIR  build folder (default: build-fuzz)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="${KLANGORN_FUZZ_BUILD_DIR:-$top/build-fuzz}"
seconds="${1:-60}"
shift || true
jobs="${KLANGORN_JOBS:-$(nproc)}"
KLANGORN_I386=0 "$top/scripts/setup.sh"

echo "=== fuzz: building in $build"
start=$SECONDS
# Let ccache share objects between checkouts in different folders (as scripts/build.sh does).
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$top}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
CC=clang CXX=clang++ cmake -S "$top/fuzz" -B "$build" \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" -j "$jobs"
echo "=== fuzz: built in $((SECONDS - start)) s"

targets=("$@")
if [[ ${#targets[@]} -eq 0 ]]; then
  for exe in "$build"/bin/fuzz_*; do targets+=("$(basename "$exe" | sed 's/^fuzz_//')"); done
fi

seeds="$build/seeds"
rm -rf "$seeds"
ASAN_OPTIONS=detect_leaks=0 "$build/bin/klangorn_fuzz_seeds" "$seeds"
mkdir -p "$seeds/reader_wma"
for spec in "mono:1:32k" "stereo:2:64k"; do
  IFS=: read -r name channels rate <<< "$spec"
  ffmpeg -v error -y -f lavfi -i "sine=frequency=440:sample_rate=22050:duration=0.3" -ac "$channels" \
    -c:a wmav2 -b:a "$rate" -metadata title="Seed title" -metadata artist="Seed artist" \
    -metadata album="Seed album" "$seeds/reader_wma/$name.wma"
  { printf '\x05'; cat "$seeds/reader_wma/$name.wma"; } > "$seeds/tags/$name.wma"
done

supp="$top/scripts/sanitizers"
export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$supp/ubsan.supp"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
mkdir -p "$build/artifacts"
failed=()
for target in "${targets[@]}"; do
  exe="$build/bin/fuzz_$target"
  [[ -x "$exe" ]] || { echo "no fuzz target '$target'"; exit 2; }
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  echo "=== fuzz: $target for ${seconds}s"
  if ! "$exe" "$corpus" "$seeds/$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
      -max_len=65536 -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" \
      > "$build/$target.log" 2>&1; then
    failed+=("$target")
    tail -60 "$build/$target.log"
    # libFuzzer names the input it kept ("Test unit written to PATH").
    input=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$build/$target.log" | tail -1)
    echo "=== fuzz: $target FAILED; input: ${input:-none written, see $build/$target.log}"
    [[ -n "$input" ]] && echo "    replay: $exe $input"
  else
    grep -E "^stat::number_of_executed_units|^stat::peak_rss_mb" "$build/$target.log" | tr '\n' ' '; echo
  fi
done
rm -f /dev/shm/klangorn-fuzz-* /tmp/klangorn-fuzz-*
if [[ ${#failed[@]} -gt 0 ]]; then
  echo "fuzz: FAILED ${failed[*]} (inputs in $build/artifacts)"
  exit 1
fi
echo "fuzz: ${#targets[@]} targets ran ${seconds}s each without a crash"
