#!/usr/bin/env bash
# The display benchmark of Linux (build/bench/display_bench) and of Windows
# (build-windows/display_bench.exe under Wine), one after the other in the
# same private X server, large enough for the 1024 x 1024 case; then the
# drawn generations per second of each case side by side, with Windows'
# share of Linux's.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "${DISPLAY_FOR_DISPLAY_BENCH:-}" ]; then
  exec env DISPLAY_FOR_DISPLAY_BENCH=1 TAMSO_XVFB_SCREEN=1600x1200x24 "$root/scripts/with-xvfb.sh" "$0" "$@"
fi
linux_bench="$root/build/bench/display_bench"
windows_bench="$root/build-windows/display_bench.exe"
linux=$(mktemp)
windows=$(mktemp)
trap 'rm -f "$linux" "$windows"' EXIT
echo "-- Linux"
"$linux_bench" | tee "$linux" || exit 1
if [ -f "$windows_bench" ]; then
  . "$root/scripts/wine-env.sh"
  echo "-- Windows under Wine"
  timeout 900 "$wine_loader" "$windows_bench" 2>/dev/null | tr -d '\r' | tee "$windows"
  "$wineserver" -k >/dev/null 2>&1
fi
awk -v heading="drawn gen/s" -v trailing=4 -f "$root/scripts/side-by-side.awk" "$linux" "$windows"
