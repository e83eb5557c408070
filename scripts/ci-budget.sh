#!/usr/bin/env bash
# Measures what CI costs on a two-core machine, the way CI runs it: the
# sanitizer build of scripts/test.sh from a clean build folder of a fresh clone
# of HEAD, then the whole suite, everything pinned to two cores.
#
#   1. cold: clone A, empty ccache      -> build time, suite time
#   2. warm: clone B, the cache A filled -> build time, suite time
#
# and prints the four times with the projection against CI's 90-minute limit.
# The user's own ccache is left alone: the runs use a cache of their own.
#
#   scripts/ci-budget.sh [--cores LIST]   (default 0,1)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
CORES="0,1"
if [ "${1:-}" = "--cores" ]; then CORES="$2"; fi
JOBS="$(taskset -c "$CORES" nproc)"
LIMIT_MIN=90

"$ROOT/scripts/setup.sh" >/dev/null

WORK="$(mktemp -d "${TMPDIR:-/tmp}/strata-ci-budget.XXXXXX")"
trap 'rm -rf "$WORK"' EXIT
export CCACHE_DIR="$WORK/ccache"
mkdir -p "$CCACHE_DIR"

commit="$(git -C "$ROOT" rev-parse --short HEAD)"
full_commit="$(git -C "$ROOT" rev-parse HEAD)"
if [ -n "$(git -C "$ROOT" status --porcelain --untracked-files=no)" ]; then
  echo "ci-budget: the working tree has changes; HEAD ($commit) is measured, as CI would build it"
fi

# The clones lie in a temporary folder, where the build would find no shared
# fixtures: they are given the ones this checkout's build finds, so that the
# suite measured runs the real-file tests as CI's does.
FIXTURES=""
folder="$ROOT"
for _ in 1 2 3 4; do
  folder="$(dirname "$folder")"
  if [ -d "$folder/shared/fixtures" ]; then FIXTURES="$folder/shared/fixtures"; break; fi
done
[ -n "$FIXTURES" ] || echo "ci-budget: no shared fixtures beside $ROOT: the real-file tests will skip"

now() { date +%s; }

# build_and_test CLONE -> sets BUILD_S and SUITE_S
build_and_test() {
  local src="$1" build="$1/build" t0 t1 t2
  # Both clones hold the commit measured, even when HEAD moves during the run.
  git clone --quiet --no-hardlinks --no-checkout "$ROOT" "$src"
  git -C "$src" checkout --quiet --detach "$full_commit"
  cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSTRATA_SANITIZE=ON \
    -DSTRATA_BENCHMARKS=OFF -DSTRATA_FIXTURES_DIR="$FIXTURES" >"$src.configure.log" 2>&1
  t0=$(now)
  taskset -c "$CORES" cmake --build "$build" -j "$JOBS" >"$src.build.log"
  t1=$(now)
  (
    cd "$build"
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=1:strict_string_checks=1:suppressions=$src/scripts/asan.supp"
    export LSAN_OPTIONS="suppressions=$src/scripts/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
    taskset -c "$CORES" xvfb-run -a -s "-screen 0 1280x1024x24" \
      ctest --output-on-failure --no-tests=error -j "$JOBS" --timeout 1200
  ) >"$src.test.log" 2>&1 || { echo "ci-budget: the suite failed in $src (log kept)"; tail -n 30 "$src.test.log"; trap - EXIT; exit 1; }
  t2=$(now)
  BUILD_S=$((t1 - t0)); SUITE_S=$((t2 - t1))
}

mmss() { printf '%dm%02ds' $(( $1 / 60 )) $(( $1 % 60 )); }

echo "ci-budget: commit $commit on cores $CORES (-j $JOBS)"
stats="$WORK/stats"
"$ROOT/scripts/ccache-stats.sh" snapshot "$stats"
build_and_test "$WORK/a"
cold_build=$BUILD_S cold_suite=$SUITE_S
echo "cold build (empty cache):       $(mmss "$cold_build")"
echo "suite after the cold build:     $(mmss "$cold_suite")"

"$ROOT/scripts/ccache-stats.sh" snapshot "$stats"
build_and_test "$WORK/b"
warm_build=$BUILD_S warm_suite=$SUITE_S
echo "warm build (cache of clone A):  $(mmss "$warm_build")   $("$ROOT/scripts/ccache-stats.sh" since "$stats")"
echo "suite after the warm build:     $(mmss "$warm_suite")"

lines=$(git -C "$WORK/a" ls-files '*.cpp' '*.h' '*.hpp' '*.cxx' | (cd "$WORK/a" && xargs cat) | wc -l)
cold=$((cold_build + cold_suite)); warm=$((warm_build + warm_suite))
echo
echo "cold run: $(mmss $cold) = $((100 * cold / (LIMIT_MIN * 60)))% of the ${LIMIT_MIN}-minute limit"
echo "warm run: $(mmss $warm) = $((100 * warm / (LIMIT_MIN * 60)))% of the ${LIMIT_MIN}-minute limit"
# At today's cost per line, how large may the tree grow before the cold run
# reaches 25 minutes (the rule in the README) and the limit itself?
awk -v s="$cold" -v n="$lines" -v lim="$LIMIT_MIN" 'BEGIN {
  per = s / (n / 1000)
  printf "tree: %d lines of C++; the cold run costs %.2fs per 1000 lines\n", n, per
  printf "at that cost the cold run reaches 25 minutes at %d lines and %d minutes at %d lines\n",
         25 * 60 * 1000 / per, lim, lim * 60 * 1000 / per }'
