#!/usr/bin/env bash
# A benchmark that draws on a real screen, on Linux (build/bench/NAME) and on
# Windows (build-windows/NAME.exe under Wine), one after the other in the
# same private X server; then each case's figures side by side with
# Windows' share of Linux's.
#
#   screen-bench.sh display    drawn generations per second against hidden
#                              ones (a screen large enough for 1024 x 1024)
#   screen-bench.sh mainloop   the whole main loop's generations per second
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
which=${1:-}
case "$which" in
  display) heading="drawn gen/s" trailing=4 wine_limit=900 screen=1600x1200x24 ;;
  mainloop) heading="main loop, gen/s" trailing=2 wine_limit=300 screen= ;;
  *)
    echo "usage: $0 display|mainloop" >&2
    exit 2
    ;;
esac
if [ -z "${SCREEN_BENCH_DISPLAY:-}" ]; then
  exec env SCREEN_BENCH_DISPLAY=1 ${screen:+TAMSO_XVFB_SCREEN=$screen} "$root/scripts/with-xvfb.sh" "$0" "$@"
fi
linux_bench="$root/build/bench/${which}_bench"
windows_bench="$root/build-windows/${which}_bench.exe"
linux=$(mktemp)
windows=$(mktemp)
trap 'rm -f "$linux" "$windows"' EXIT
echo "-- Linux"
"$linux_bench" | tee "$linux"
[ "${PIPESTATUS[0]}" -eq 0 ] || exit 1
if [ -f "$windows_bench" ]; then
  . "$root/scripts/wine-env.sh"
  echo "-- Windows under Wine"
  timeout "$wine_limit" "$wine_loader" "$windows_bench" 2>/dev/null | tr -d '\r' | tee "$windows"
  "$wineserver" -k >/dev/null 2>&1
fi
awk -v heading="$heading" -v trailing="$trailing" -f "$root/scripts/side-by-side.awk" "$linux" "$windows"
