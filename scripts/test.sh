#!/usr/bin/env bash
# Setup, a sanitizer build (AddressSanitizer + UndefinedBehaviorSanitizer) and
# the whole test suite under a virtual X server. Exits non-zero on any failure.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${STRATA_BUILD_DIR:-$ROOT/build}"
JOBS="${STRATA_JOBS:-$(nproc)}"

phase_start=0
phase() { phase_start=$(date +%s); echo "== $1"; }
phase_end() { echo "== $1 took $(( $(date +%s) - phase_start ))s"; }

phase setup
"$ROOT/scripts/setup.sh"
phase_end setup

phase configure
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSTRATA_SANITIZE=ON \
  -DSTRATA_BENCHMARKS=OFF
phase_end configure

phase build
# The compiles' ccache hit rate is printed at the end, whatever the outcome.
stats="$(mktemp)"
trap '"$ROOT/scripts/ccache-stats.sh" since "$stats"; rm -f "$stats"' EXIT
"$ROOT/scripts/ccache-stats.sh" snapshot "$stats"
cmake --build "$BUILD" -j "$JOBS"
phase_end build

phase test
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=1:strict_string_checks=1:suppressions=$ROOT/scripts/asan.supp"
export LSAN_OPTIONS="suppressions=$ROOT/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
cd "$BUILD"
xvfb-run -a -s "-screen 0 1280x1024x24" \
  ctest --output-on-failure --no-tests=error -j "$JOBS" --timeout 1200
phase_end test
