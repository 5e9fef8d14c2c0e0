#!/usr/bin/env bash
# Installs what is missing, builds Klangorn and starts it. Arguments are passed to the program.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
# Only the program and what it needs: the tests are built by scripts/test.sh.
KLANGORN_TARGET=Klangorn "$top/scripts/build.sh"
exec "${KLANGORN_BUILD_DIR:-$top/build}/bin/Klangorn" "$@"
