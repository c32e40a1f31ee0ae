#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
# LUMARETTO_SANITIZE=1 builds with AddressSanitizer and UBSan into build-asan/.
# LUMARETTO_SKIP_FUZZ=1 skips replaying the fuzz corpora (they need a clang build).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
args=()
if [ "${LUMARETTO_SANITIZE:-0}" = "1" ]; then
  export LUMARETTO_BUILD_DIR="${LUMARETTO_BUILD_DIR:-$here/build-asan}"
  args+=(-DLUMARETTO_SANITIZE=ON)
fi
build="${LUMARETTO_BUILD_DIR:-$here/build}"
"$here/scripts/build.sh" "${args[@]}"

# The readers' fuzz targets replay their seed corpora (crashers found earlier included).
if [ "${LUMARETTO_SKIP_FUZZ:-0}" != "1" ]; then
  LUMARETTO_FUZZ_JOBS="$(nproc)" "$here/scripts/fuzz.sh"
fi

runtime="$(mktemp -d)"
trap 'rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR="$runtime"
cd "$build"
# One X server for the whole run: the OpenGL tests need it, the others run offscreen.
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure --parallel "${LUMARETTO_JOBS:-$(nproc)}" 
