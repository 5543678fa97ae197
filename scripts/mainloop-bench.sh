#!/usr/bin/env bash
# The main-loop benchmark of Linux (build/bench/mainloop_bench) and of
# Windows (build-windows/mainloop_bench.exe under Wine), one after the other
# in the same private X server, then each case's figures side by side with
# Windows' share of Linux's.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "${DISPLAY_FOR_MAINLOOP_BENCH:-}" ]; then
  exec env DISPLAY_FOR_MAINLOOP_BENCH=1 "$root/scripts/with-xvfb.sh" "$0" "$@"
fi
linux_bench="$root/build/bench/mainloop_bench"
windows_bench="$root/build-windows/mainloop_bench.exe"
linux=$(mktemp)
windows=$(mktemp)
trap 'rm -f "$linux" "$windows"' EXIT
"$linux_bench" >"$linux" || exit 1
if [ -f "$windows_bench" ]; then
  . "$root/scripts/wine-env.sh"
  timeout 300 "$wine_loader" "$windows_bench" >"$windows" 2>/dev/null
  "$wineserver" -k >/dev/null 2>&1
fi
awk -v heading="main loop, gen/s" -v trailing=2 -f "$root/scripts/side-by-side.awk" "$linux" "$windows"
