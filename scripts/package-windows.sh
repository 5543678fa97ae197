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

Start tamso.exe (from this folder, from another one, or by opening a pattern
file with it). Press ? or the Help key in the window for the list of keys.

Mouse: the left button draws cells, the right button centres the view, the
middle button (or Shift with the left button) erases. With a loaded pattern
the buttons move, flip and turn it; I incorporates it.

Command line (from a command prompt):
  tamso.exe [-geometry WIDTHxHEIGHT] [-dir FOLDER\] [pattern-file]

Where patterns are found. A name typed at "Load from:" (or given on the
command line) gets ".life" added unless it ends in .life, .lif or .rle
(in any letter case). It is then opened, in this order:
  1. as written, from the current folder (C:\dir\g, ..\g and dir\g work;
     "\" and "/" both separate folders);
  2. in the "patterns" folder of the current folder;
  3. in the "patterns" folder beside tamso.exe (the library of this package).
A file included by another (#I) is looked for in the including file's
folder first, then in these places.
NAME:BLOCK loads one block of a file, also after a drive letter (C:\g:one).
"~" is your profile folder (USERPROFILE), "~\g" a file in it.

The F command lists the .life files of a folder (FOLDER\* for all of them),
matching names without regard to letter case.

The ! command runs a command through the command interpreter (cmd.exe /c
COMMAND) and shows what it prints, errors included; "cd" and "cd FOLDER"
change the folder the explorer works in.

Close the window or press Q to quit. Nothing is stored between runs.
TEXT
zip_file="$build/tamso-windows.zip"
rm -f "$zip_file"
(cd "$build/package" && zip -q -r -9 "$zip_file" tamso)
echo "package-windows: $zip_file"
