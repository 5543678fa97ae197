#!/usr/bin/env bash
# Runs the Windows build's tests under Wine inside a private Xvfb: first the
# emulation layer's unit tests (build-windows/windows-tests/*.exe), then the
# end-to-end suite of the Linux test build pointed at tamso.exe. The Wine
# prefix lives in build-windows/; Wine and Xvfb are shut down at the end.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-windows"

if [ -z "${DISPLAY_FOR_WINE_TESTS:-}" ]; then
  # Re-run inside a private X server.
  exec env DISPLAY_FOR_WINE_TESTS=1 "$root/scripts/with-xvfb.sh" "$0" "$@"
fi

# Debian's wine64 keeps its 64-bit loader in wine's own library folder.
wine_loader=""
for candidate in /usr/lib/wine/wine64 $(dpkg -L wine64 2>/dev/null | grep '/wine64$'); do
  [ -x "$candidate" ] && { wine_loader=$candidate; break; }
done
[ -n "$wine_loader" ] || { echo "test-windows: no wine64 loader found (install wine64)" >&2; exit 1; }
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver64)

export WINEPREFIX="$build/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64
mkdir -p "$WINEPREFIX"
trap '"$wineserver" -k >/dev/null 2>&1' EXIT

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "test-windows: making the Wine prefix in $WINEPREFIX"
  timeout 300 "$wine_loader" wineboot -i >/dev/null 2>&1
fi

# A fresh prefix has neither of the layer's font faces ("Lucida Console",
# "Courier New") and would fall back to a proportional face. Windows ships
# Courier New; here it is stood in for by Liberation Mono (Debian's
# fonts-liberation), so the text keeps its 8-pixel cells as on Windows.
"$wine_loader" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "Courier New" \
  /d "Liberation Mono" /f >/dev/null 2>&1

status=0
echo "test-windows: emulation layer unit tests"
for test in "$build"/windows-tests/*.exe; do
  [ -e "$test" ] || continue
  name=$(basename "$test" .exe)
  log="$build/windows-tests/$name.log"
  if timeout 300 "$wine_loader" "$test" >"$log" 2>&1 && grep -q '^\[  PASSED  \]' "$log"; then
    echo "  $name: $(grep '^\[  PASSED  \]' "$log")"
  else
    echo "  $name: FAILED" >&2
    grep -v '^\[ RUN\|^\[       OK' "$log" >&2
    status=1
  fi
done

exe="$build/tamso.exe"
e2e="${TAMSO_E2E:-$root/build-test/tests/e2e/tamso_e2e}"
if [ ! -f "$root/frontend/main.cpp" ]; then
  echo "test-windows: no process entry in frontend/ yet, so no tamso.exe to run end to end"
  exit $status
fi
if [ ! -x "$exe" ]; then
  echo "test-windows: $exe was not built" >&2
  exit 1
fi
if [ ! -x "$e2e" ] && [ -f "$root/tests/e2e/CMakeLists.txt" ]; then
  make -C "$root" --no-print-directory test-build >/dev/null || status=1
fi
if [ -x "$e2e" ]; then
  echo "test-windows: end-to-end suite against tamso.exe under Wine"
  # The suite starts the program itself, once per test, in folders of its own.
  if TAMSO_PROGRAM="$wine_loader $exe" TAMSO_PLATFORM=windows timeout 900 "$e2e" \
       >"$build/e2e.log" 2>&1; then
    echo "  $(grep '^\[  PASSED  \]' "$build/e2e.log")"
  else
    echo "  end-to-end suite: FAILED" >&2
    grep -v '^\[ RUN\|^\[       OK' "$build/e2e.log" >&2
    status=1
  fi
elif [ -f "$root/tests/e2e/CMakeLists.txt" ]; then
  echo "test-windows: the end-to-end suite did not build" >&2
  status=1
fi
exit $status
