#!/usr/bin/env bash
# Runs the benchmarks of the optimised build in build/ (make bench builds it
# first) and ends with their one-line summaries.
set -eu
cd "$(dirname "$0")/.."
status=0
for bench in build/bench/*_bench; do
  [ -x "$bench" ] || continue
  # The main loop is measured below, on Linux and on Windows together.
  [ "$(basename "$bench")" = mainloop_bench ] && continue
  echo "== $(basename "$bench")"
  case "$(basename "$bench")" in
    # The display benchmark draws: it gets a private X server large enough
    # for its 1024 x 1024 case.
    display_bench) TAMSO_XVFB_SCREEN=1600x1200x24 scripts/with-xvfb.sh "$bench" || status=1 ;;
    *) "$bench" "$@" || status=1 ;;
  esac
done
if [ -x build/bench/mainloop_bench ]; then
  echo "== mainloop_bench (Linux, and Windows under Wine)"
  scripts/mainloop-bench.sh || status=1
fi
exit $status
