#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/) with clang into build-fuzz, AddressSanitizer and
# UndefinedBehaviorSanitizer included, writes seed files with Klangorn's own writers (and WMA
# seeds with ffmpeg, as nothing of ours writes WMA) and files as sox, ffmpeg, flac and lame write
# them, then runs each target for a while.
#   scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]    default 60 s, every target
# Targets: reader_wav reader_aiff reader_flac reader_ogg reader_mp3 reader_wma reader_raw tags.
# The build is fuzz/'s own CMake project: only the JUCE modules and our sources that reading,
# writing and tagging need (a few minutes on two cores), not the whole program.
# The corpus grows in build-fuzz/corpus/<target>; a crash, hang or leak leaves its input in
# build-fuzz/artifacts/ and fails the run (replay: build-fuzz/bin/fuzz_<target> FILE).
# Before fuzzing, each target replays the inputs that once broke it (fuzz/regressions/<target>/).
#   KLANGORN_JOBS=N              parallel compile jobs (default: all cores)
#   KLANGORN_FUZZ_BUILD_DIR=DIR  build folder (default: build-fuzz)
#   KLANGORN_FUZZ_SEED=N         fixed random seed, starting from the seeds alone (not the grown
#                                corpus): the same inputs on every machine, a faster machine only
#                                gets further along the same sequence. CI runs this way, so a
#                                failure there replays here. Default: a new seed, grown corpus.
#   KLANGORN_FUZZ_BUILD_ONLY=1   build the targets and stop (scripts/test.sh builds them while
#                                the x86-64 tests run)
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
# juce_core's compilation date (__DATE__, __TIME__) would make its largest file miss the cache
# on every build; nothing here reads that date.
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:+$CCACHE_SLOPPINESS,}time_macros"
CC=clang CXX=clang++ cmake -S "$top/fuzz" -B "$build" \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" -j "$jobs"
echo "=== fuzz: built in $((SECONDS - start)) s"
[[ "${KLANGORN_FUZZ_BUILD_ONLY:-0}" == 1 ]] && exit 0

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

# Files as other programs write them: odd-length INFO entries with their pad byte, a streamed WAV
# (sizes 0xFFFFFFFF), a chunk before "fmt ", 64-bit float, AIFF-C, 24-bit and 6-channel FLAC and
# Vorbis, and MP3 at MPEG-1, MPEG-2 and MPEG-2.5 rates (constant and variable bit rate).
peer="$build/peer-seeds"
rm -rf "$peer" && mkdir -p "$peer" "$seeds"/reader_{wav,aiff,flac,ogg,mp3}
sox -r 22050 -c 2 -n -b 24 "$peer/source.wav" synth 0.2 sine 200-3000 sine 300-2000 gain -n -0.1
sox -r 22050 -c 6 -n -b 24 "$peer/six.wav" synth 0.1 sine 200-3000 gain -n -0.1
ffmpeg -v error -y -i "$peer/source.wav" -c:a pcm_s16le -metadata title="Ten chars!" -metadata artist=Art \
  -metadata album="An album" "$seeds/reader_wav/odd-info.wav"
ffmpeg -v error -i "$peer/source.wav" -c:a pcm_s16le -f wav - > "$seeds/reader_wav/streamed.wav"
ffmpeg -v error -y -i "$peer/source.wav" -c:a pcm_s16le -rf64 auto "$seeds/reader_wav/junk-first.wav"
sox "$peer/source.wav" -b 64 -e floating-point "$seeds/reader_wav/float64.wav"
sox "$peer/source.wav" -b 16 "$seeds/reader_aiff/sox.aiff"
sox "$peer/source.wav" -b 24 "$seeds/reader_aiff/sox24.aifc"
flac -s -f -o "$seeds/reader_flac/six24.flac" "$peer/six.wav"
ffmpeg -v error -y -i "$peer/six.wav" -c:a libvorbis "$seeds/reader_ogg/six.ogg"
for spec in "8000:-b 16" "11025:-V 4" "16000:-b 32" "22050:-V 2" "24000:-b 48" "44100:-V 2"; do
  IFS=: read -r rate options <<< "$spec"
  sox -G "$peer/source.wav" -r "$rate" "$peer/source-$rate.wav"
  # shellcheck disable=SC2086
  lame --quiet $options "$peer/source-$rate.wav" "$seeds/reader_mp3/lame-$rate.mp3"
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
  regressions=("$top/fuzz/regressions/$target"/*)
  if [[ -e "${regressions[0]}" ]]; then
    echo "=== fuzz: $target replays ${#regressions[@]} input(s) that once broke it"
    if ! "$exe" -timeout=20 -rss_limit_mb=2048 "${regressions[@]}" > "$build/$target-regressions.log" 2>&1; then
      failed+=("$target")
      tail -60 "$build/$target-regressions.log"
      echo "=== fuzz: $target FAILED on a regression input"
      continue
    fi
  fi
  seed_args=()
  if [[ -n "${KLANGORN_FUZZ_SEED:-}" ]]; then
    corpus="$build/corpus-seeded/$target"
    rm -rf "$corpus"
    seed_args=(-seed="$KLANGORN_FUZZ_SEED")
  else
    corpus="$build/corpus/$target"
  fi
  mkdir -p "$corpus"
  echo "=== fuzz: $target for ${seconds}s${KLANGORN_FUZZ_SEED:+ (seed $KLANGORN_FUZZ_SEED)}"
  if ! "$exe" "$corpus" "$seeds/$target" "${seed_args[@]}" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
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
