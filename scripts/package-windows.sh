#!/usr/bin/env bash
# Makes build-windows/tamso-windows.zip: tamso.exe, the pattern library and a
# short README for Windows users, in one folder "tamso".
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-windows"
[ -f "$build/tamso.exe" ] || { echo "package-windows: build-windows/tamso.exe is missing (make windows)" >&2; exit 1; }

stage="$build/package/tamso"
rm -rf "$build/package"
mkdir -p "$stage"
cp "$build/tamso.exe" "$stage/"
cp -r "$root/patterns" "$stage/patterns"
# Windows text: lines end in CR LF.
sed 's/$/\r/' >"$stage/README.txt" <<'TEXT'
Tamso for Windows
=================

Tamso is an explorer for Life-like cellular automata (Conway's Game of Life
by default) on a huge wrapping grid.

Start tamso.exe from this folder; it finds the pattern library in the
"patterns" folder beside it. Press ? in the window for the list of keys.

Mouse: the left button draws cells, the right button centres the view, the
middle button (or Shift with the left button) erases. With a loaded pattern
the buttons move, flip and turn it; I incorporates it.

Command line (from a command prompt in this folder):
  tamso.exe [-geometry WIDTHxHEIGHT] [-dir FOLDER\] [pattern-file]

Close the window or press Q to quit. Nothing is stored between runs.
TEXT
zip_file="$build/tamso-windows.zip"
rm -f "$zip_file"
(cd "$build/package" && zip -q -r -9 "$zip_file" tamso)
echo "package-windows: $zip_file"
