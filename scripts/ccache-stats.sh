#!/usr/bin/env bash
# ccache counters for the build scripts.
#   ccache-stats.sh snapshot FILE    writes the current counters to FILE
#   ccache-stats.sh since FILE       prints the hit rate of the compiles since FILE
# Prints nothing when ccache is not installed.
set -euo pipefail
command -v ccache >/dev/null 2>&1 || exit 0

# Hits, misses and direct hits. A direct hit is found from the sources and the
# compiler line alone; any other hit ran the preprocessor first, which in a
# second checkout means something in the compile names the checkout's path.
counters() {
  ccache --print-stats 2>/dev/null |
    awk '$1=="direct_cache_hit"||$1=="preprocessed_cache_hit"{h+=$2} $1=="cache_miss"{m+=$2}
         $1=="direct_cache_hit"{d+=$2}
         END{print h+0, m+0, d+0}'
}

case "${1:-}" in
  snapshot) counters > "$2" ;;
  since)
    read -r h0 m0 d0 < "$2"
    read -r h1 m1 d1 < <(counters)
    hits=$((h1 - h0)); misses=$((m1 - m0)); direct=$((d1 - ${d0:-0})); total=$((hits + misses))
    if [ "$total" -eq 0 ]; then
      echo "ccache: no compiles"
    else
      echo "ccache: $hits hits ($direct direct), $misses misses, hit rate $((100 * hits / total))%"
    fi ;;
  *) echo "usage: $0 snapshot|since FILE" >&2; exit 2 ;;
esac
