#!/usr/bin/env bash
# Configures and builds into ${KLANGORN_BUILD_DIR:-build}. Extra arguments go to cmake's configure step.
# KLANGORN_TARGET builds one target (and what it needs) instead of everything.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="${KLANGORN_BUILD_DIR:-$top/build}"
jobs="${KLANGORN_JOBS:-$(nproc)}"
# Let ccache share objects between checkouts in different folders.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$top}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
# juce_core uses __TIME__; without this it would never come from the cache.
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-time_macros}"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE="${KLANGORN_BUILD_TYPE:-RelWithDebInfo}" "$@" >/dev/null
cmake --build "$build" -j "$jobs" ${KLANGORN_TARGET:+--target "$KLANGORN_TARGET"}
