#!/usr/bin/env bash
# The generation step of the Windows build on the soups
# (build-windows/engine_soup_bench.exe) under Wine, in a private X server:
# each kernel the processor runs beside the literal reference.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "${DISPLAY_FOR_ENGINE_BENCH:-}" ]; then
  exec env DISPLAY_FOR_ENGINE_BENCH=1 "$root/scripts/with-xvfb.sh" "$0" "$@"
fi
. "$root/scripts/wine-env.sh"
timeout 900 "$wine_loader" "$root/build-windows/engine_soup_bench.exe" 2>/dev/null | tr -d '\r'
status=${PIPESTATUS[0]}
"$wineserver" -k >/dev/null 2>&1
exit "$status"
