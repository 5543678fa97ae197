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

# A prefix of the tests' own: one Wine server serves all the programs of a
# prefix, whatever X server each one shows on, as one desktop, so a
# benchmark run beside the tests would take their clicks and keys, and its
# closing "wineserver -k" would end the program under test.
wine_prefix=wineprefix-tests
. "$root/scripts/wine-env.sh"
# A desktop with a taskbar: the bottom 40 pixels are not part of the work
# area. It is set before the Wine server starts, which reads it once.
taskbar="$root/build-test/tests/e2e/taskbar"
[ -x "$taskbar" ] || make -C "$root" --no-print-directory test-build >/dev/null
if [ ! -x "$taskbar" ]; then
  echo "test-windows: $taskbar was not built" >&2
  exit 1
fi
coproc TASKBAR { exec "$taskbar" 40; }
taskbar_pid=$TASKBAR_PID
trap '"$wineserver" -k >/dev/null 2>&1; kill $taskbar_pid 2>/dev/null' EXIT
read -r -u "${TASKBAR[0]}" _ || { echo "test-windows: the taskbar stand-in did not start" >&2; exit 1; }
# One server for the whole run: left to itself it ends a moment after the
# last program, and a program started in that moment fails at once. The
# server that made the prefix or set the font stand-in is still ending, and
# would refuse the persistent one, so it is waited for first.
"$wineserver" -w
"$wineserver" -p

status=0
echo "test-windows: emulation layer unit tests"
tests=("$build"/windows-tests/*.exe)
if [ ! -e "${tests[0]}" ]; then
  echo "test-windows: no emulation layer tests in $build/windows-tests/" >&2
  exit 1
fi
for test in "${tests[@]}"; do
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
if [ ! -x "$exe" ]; then
  echo "test-windows: $exe was not built" >&2
  exit 1
fi
if [ ! -x "$e2e" ]; then
  make -C "$root" --no-print-directory test-build >/dev/null || status=1
fi
if [ ! -x "$e2e" ]; then
  echo "test-windows: the end-to-end suite did not build" >&2
  exit 1
fi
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
exit $status
