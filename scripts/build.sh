#!/usr/bin/env bash
# Configures and builds Lumaretto into build/ (or $LUMARETTO_BUILD_DIR).
# Extra arguments go to CMake's configure step.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${LUMARETTO_BUILD_DIR:-$here/build}"
. "$here/scripts/ccache-env.sh"
"$here/scripts/install-deps.sh"
cmake -S "$here" -B "$build" -G Ninja "$@"
# When a merge adds a QObject class to a source list, Ninja's automoc step may still
# think it is up to date. Dropping the stamps makes automoc re-scan, which costs a
# second and rewrites only what changed.
find "$build" -path '*_autogen/timestamp' -delete 2>/dev/null || true
# LUMARETTO_JOBS limits the build on a shared machine.
cmake --build "$build" --parallel "${LUMARETTO_JOBS:-$(nproc)}"
