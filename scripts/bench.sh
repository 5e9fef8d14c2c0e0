#!/usr/bin/env bash
# Benchmarks Klangorn's operations against the command-line tools users know (sox, flac, lame).
#   scripts/bench.sh [REGEX]      run every case (or those whose name matches REGEX)
# Builds the benchmarks (in ${KLANGORN_BUILD_DIR:-build}), generates the material once with sox
# (1 h 44.1 kHz stereo 16-bit WAV, 10 min and 1 min of the same, 10 min 96 kHz 8-channel 24-bit WAV,
# 20 min of 44.1 kHz stereo 16-bit FLAC) into
# ${KLANGORN_BENCH_MATERIAL:-build/bench-material}, runs each case in a process of its own with
# ${KLANGORN_BENCH_RUNS:-5} runs of Klangorn and the peer in turn (medians and ranges), prints a table and writes it to
# ${KLANGORN_BENCH_RESULTS:-bench-results}/bench-<date>.txt (and latest.txt) for comparing runs.
# Benchmarks with a main of their own run with their defaults under a virtual display, with the
# material folder in KLANGORN_BENCH_MATERIAL; their output follows the table.
# Not part of the test run. Needs about 3 GB of disk for material and outputs.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="${KLANGORN_BUILD_DIR:-$top/build}"
material="${KLANGORN_BENCH_MATERIAL:-$build/bench-material}"
results="${KLANGORN_BENCH_RESULTS:-$top/bench-results}"
runs="${KLANGORN_BENCH_RUNS:-5}"
filter="${1:-.}"

KLANGORN_I386=0 "$top/scripts/setup.sh"
KLANGORN_BUILD_DIR="$build" "$top/scripts/build.sh" -DKLANGORN_BUILD_BENCH=ON >/dev/null

# Material, generated once (pink noise 6 dB below full scale; sox dithers to 16 and 24 bits).
mkdir -p "$material"
make_material() {
  local name=$1 format=$2 effects=$3
  [[ -s "$material/$name" ]] && return
  echo "generating $name"
  # shellcheck disable=SC2086
  sox -n $format -e signed-integer -t wav "$material/$name.part" $effects && mv "$material/$name.part" "$material/$name"
}
make_material stereo-44k-16bit-1h.wav    "-r 44100 -c 2 -b 16" "synth 3600 pinknoise gain -6"
make_material stereo-44k-16bit-10min.wav "-r 44100 -c 2 -b 16" "synth 600 pinknoise gain -6"
make_material stereo-44k-16bit-1min.wav  "-r 44100 -c 2 -b 16" "synth 60 pinknoise gain -6"
make_material 8ch-96k-24bit-10min.wav    "-r 96000 -c 8 -b 24" "synth 600 pinknoise gain -6"
if [[ ! -s "$material/stereo-44k-16bit-20min.flac" ]]; then
  echo "generating stereo-44k-16bit-20min.flac"
  sox -n -r 44100 -c 2 -b 16 -e signed-integer "$material/flac-source.wav" synth 1200 pinknoise gain -6 \
    && flac -s -f -o "$material/stereo-44k-16bit-20min.part.flac" "$material/flac-source.wav" \
    && mv "$material/stereo-44k-16bit-20min.part.flac" "$material/stereo-44k-16bit-20min.flac"
  rm -f "$material/flac-source.wav"
fi

scratch="$build/bench-scratch"
# Every run uses our own no-hardware audio device: the engine would otherwise join any JACK server
# running on the machine (JACK_NO_START_SERVER only stops it starting one) and map its 100 MiB
# shared segment, which would count in the peak memory of whichever runs found one.
export KLANGORN_TEST_AUDIO_DEVICE=1
mkdir -p "$scratch" "$results"
lines=()
notes=()
failed=()
standalone_output=""
manifest="$build/bench/manifest.txt"
while read -r kind exe_name; do
  exe="$build/bin/$exe_name"
  [[ -x "$exe" ]] || continue
  if [[ "$kind" == standalone ]]; then
    # A benchmark with a main of its own prints its own report; it is kept beside the table.
    [[ "${exe_name#klangorn_bench_}" =~ $filter ]] || continue
    echo "running $exe_name" >&2
    # Under a virtual display too, for those that draw; they find the material in the environment.
    if out=$(cd "$scratch" && KLANGORN_BENCH_MATERIAL="$material" JACK_NO_START_SERVER=1 \
             xvfb-run -a -s "-screen 0 1280x800x24" "$exe" 2>&1); then
      standalone_output+=$'\n'"--- ${exe_name#klangorn_bench_}"$'\n'"$out"$'\n'
    else
      failed+=("${exe_name#klangorn_bench_}")
    fi
    continue
  fi
  while read -r name; do
    [[ -z "$name" ]] && continue
    [[ "$name" =~ $filter ]] || continue
    echo "running $name" >&2
    if out=$(JACK_NO_START_SERVER=1 xvfb-run -a -s "-screen 0 1280x800x24" "$exe" --case "$name" --material "$material" --scratch "$scratch" --runs "$runs"); then
      while IFS= read -r line; do
        [[ "$line" == BENCH$'\t'* ]] && lines+=("$line")
        # A case's own remarks ("case: ..."; CPU seconds, files in flight) follow the table.
        [[ "$line" =~ ^[a-z0-9_]+:\  ]] && notes+=("$line")
      done <<< "$out"
    else
      failed+=("$name")
    fi
  done < <("$exe" --list)
done < "$manifest"

stamp=$(date -u +%Y%m%d-%H%M%S)
file="$results/bench-$stamp.txt"
{
  echo "Klangorn benchmarks $(date -u '+%Y-%m-%d %H:%M UTC'), commit $(git -C "$top" rev-parse --short HEAD 2>/dev/null || echo '?')"
  echo "$(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), load $(cut -d' ' -f1-3 /proc/loadavg) at the end"
  echo "each case runs Klangorn and the peer in turn (A B A B), $runs pairs unless the case fixes its own: medians, (min-max), ratio pair by pair"
  echo
  printf '%s\n' "${lines[@]}" | awk -F'\t' '
    # A time with its range over the runs, "median (min-max)"; no range where the case gave none.
    function timed(median, low, high) {
      return (high > 0) ? sprintf("%.3f (%.3f-%.3f)", median, low, high) : sprintf("%.3f", median)
    }
    BEGIN {
      fmt = "%-34s %26s %26s %18s %12s %10s  %s\n"
      printf fmt, "case", "Klangorn s", "peer s", "ratio", "Klangorn MiB", "peer MiB", "peer"
    }
    NF >= 7 {
      if ($4 == "-" || $5 <= 0) ratio = "-"
      else if ($12 > 0) ratio = sprintf("%.2f (%.2f-%.2f)", $12, $13, $14)
      else ratio = sprintf("%.2f", $3 / $5)
      peer_s = ($4 == "-") ? "-" : timed($5, $10, $11)
      peer_mib = ($4 == "-" || $7 <= 0) ? "-" : sprintf("%.0f", $7 / 1024)
      printf fmt, $2, timed($3, $8, $9), peer_s, ratio, sprintf("%.0f", $6 / 1024), peer_mib, ($4 == "-" ? "" : $4)
    }'
  [[ ${#notes[@]} -gt 0 ]] && printf '\n' && printf '%s\n' "${notes[@]}"
  [[ -n "$standalone_output" ]] && printf '%s' "$standalone_output"
  if [[ ${#failed[@]} -gt 0 ]]; then
    echo
    echo "FAILED: ${failed[*]}"
  fi
} | tee "$file"
cp "$file" "$results/latest.txt"
echo "written to $file"
[[ ${#failed[@]} -eq 0 ]]
