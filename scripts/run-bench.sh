#!/usr/bin/env bash
# Runs the benchmarks of the optimised build in build/ (make bench builds it
# first) and ends with their one-line summaries.
set -eu
cd "$(dirname "$0")/.."
status=0
for bench in build/bench/*_bench; do
  [ -x "$bench" ] || continue
  # The main loop and the display are measured below, on Linux and on
  # Windows together.
  case "$(basename "$bench")" in
    mainloop_bench | display_bench) continue ;;
  esac
  echo "== $(basename "$bench")"
  "$bench" "$@" || status=1
done
if [ -x build/bench/at_command_timer ]; then
  echo "== the same soups through tamso-batch -b and the explorer's @"
  scripts/batch-vs-bench.sh || status=1
fi
if [ -f build-windows/engine_soup_bench.exe ]; then
  echo "== engine_soup_bench (Windows under Wine)"
  scripts/engine-windows-bench.sh || status=1
fi
if [ -x build/bench/display_bench ]; then
  echo "== display_bench (Linux, and Windows under Wine)"
  scripts/screen-bench.sh display || status=1
fi
if [ -x build/bench/mainloop_bench ]; then
  echo "== mainloop_bench (Linux, and Windows under Wine)"
  scripts/screen-bench.sh mainloop || status=1
fi
exit $status
