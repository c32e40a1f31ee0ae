#!/usr/bin/env bash
# Builds Lumaretto and starts it; arguments go to the program.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${LUMARETTO_BUILD_DIR:-$here/build}"
"$here/scripts/build.sh"
if [ ! -x "$build/source/app/lumaretto" ]; then
  echo "The program itself is not built yet: only the libraries and their tests exist so far." >&2
  exit 1
fi
exec "$build/source/app/lumaretto" "$@"
