#!/usr/bin/env bash
# Setup, a release build, then the viewer with the given file (or a sample project).
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$ROOT/build-release"

"$ROOT/scripts/setup.sh"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSTRATA_TESTS=OFF -DSTRATA_BENCHMARKS=OFF
cmake --build "$BUILD" -j "$(nproc)"

VIEWER="$BUILD/bin/Strataview"
if [ ! -x "$VIEWER" ]; then
  echo "run: the viewer Strataview is not built yet; nothing to start" >&2
  exit 1
fi

FILE="${1:-}"
if [ -z "$FILE" ] && [ -f "$BUILD/bin/samples/sample.hvp" ]; then
  FILE="$BUILD/bin/samples/sample.hvp"
fi
if [ -n "$FILE" ]; then
  exec "$VIEWER" "$FILE"
fi
exec "$VIEWER"
