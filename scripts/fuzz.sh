#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/**/fuzz_*.cpp) with clang into build-fuzz/
# and runs them.
#   scripts/fuzz.sh                        each target once over its seed corpus (-runs=0)
#   scripts/fuzz.sh fuzz SECONDS [NAME...] fuzz each (or each named) target for SECONDS;
#                                          new inputs go to build-fuzz/corpus/NAME,
#                                          crashes to build-fuzz/crashes/NAME/
# A target's seeds are fuzz/corpus/NAME/, or the corpus/ folder beside its source;
# a *.dict file beside the source is used as its dictionary.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${LUMARETTO_FUZZ_BUILD_DIR:-$here/build-fuzz}"
. "$here/scripts/ccache-env.sh"
jobs="${LUMARETTO_FUZZ_JOBS:-4}"

mode="corpus"
seconds=0
if [ "${1:-}" = "fuzz" ]; then
  mode="fuzz"
  seconds="${2:?usage: scripts/fuzz.sh fuzz SECONDS [NAME...]}"
  shift 2
fi
wanted=("$@")

declare -A sources=()
while IFS= read -r src; do
  name="$(basename "$src" .cpp)"
  sources["$name"]="$src"
done < <(find "$here/fuzz" -name 'fuzz_*.cpp' | sort)
if [ "${#sources[@]}" -eq 0 ]; then
  echo "no fuzz targets" >&2
  exit 1
fi
if [ "${#wanted[@]}" -eq 0 ]; then
  mapfile -t wanted < <(printf '%s\n' "${!sources[@]}" | sort)
fi

cmake -S "$here" -B "$build" -G Ninja \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DLUMARETTO_BUILD_FUZZERS=ON -DLUMARETTO_BUILD_TESTS=OFF -DLUMARETTO_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" --parallel "$jobs" --target "${wanted[@]}"

export QT_QPA_PLATFORM=offscreen
runtime="$(mktemp -d)"
trap 'rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR="$runtime"

status=0
for name in "${wanted[@]}"; do
  src="${sources[$name]:-}"
  if [ -z "$src" ]; then
    echo "unknown fuzz target: $name" >&2
    exit 1
  fi
  seeds="$here/fuzz/corpus/$name"
  [ -d "$seeds" ] || seeds="$(dirname "$src")/corpus"
  [ -d "$seeds" ] || { echo "no seed corpus for $name" >&2; exit 1; }
  args=()
  dict="$(find "$(dirname "$src")" -maxdepth 1 -name '*.dict' | head -n 1)"
  [ -n "$dict" ] && args+=("-dict=$dict")
  binary="$build/fuzz/$name"
  if [ "$mode" = "corpus" ]; then
    echo "== $name over $(find "$seeds" -type f | wc -l) seeds"
    "$binary" "${args[@]}" -runs=0 "$seeds" || status=1
  else
    work="$build/corpus/$name"
    crashes="$build/crashes/$name"
    mkdir -p "$work" "$crashes"
    echo "== fuzzing $name for ${seconds}s"
    "$binary" "${args[@]}" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 \
      -artifact_prefix="$crashes/" -print_final_stats=1 "$work" "$seeds" || status=1
  fi
done
exit $status
