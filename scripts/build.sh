#!/usr/bin/env bash
# Configures and builds into ${KLANGORN_BUILD_DIR:-build}. Extra arguments go to cmake's configure step.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="${KLANGORN_BUILD_DIR:-$top/build}"
jobs="${KLANGORN_JOBS:-$(nproc)}"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE="${KLANGORN_BUILD_TYPE:-RelWithDebInfo}" "$@" >/dev/null
cmake --build "$build" -j "$jobs"
