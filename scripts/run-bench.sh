#!/usr/bin/env bash
# Runs the benchmarks of the optimised build in build/ (make bench builds it
# first) and ends with their one-line summaries.
set -eu
cd "$(dirname "$0")/.."
status=0
for bench in build/bench/*_bench; do
  [ -x "$bench" ] || continue
  echo "== $(basename "$bench")"
  "$bench" "$@" || status=1
done
exit $status
