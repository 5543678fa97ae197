# Sourced by the scripts that run Windows programs: finds Wine's 64-bit
# loader ($wine_loader) and its server ($wineserver), sets a private prefix
# in build-windows/ (made on first use) and the font stand-in. The caller
# sets $root, may name the prefix in $wine_prefix (default "wineprefix"),
# and runs inside an X server.

# Debian's wine64 keeps its 64-bit loader in wine's own library folder.
wine_loader=""
for candidate in /usr/lib/wine/wine64 $(dpkg -L wine64 2>/dev/null | grep '/wine64$'); do
  [ -x "$candidate" ] && { wine_loader=$candidate; break; }
done
[ -n "$wine_loader" ] || { echo "$(basename "$0"): no wine64 loader found (install wine64)" >&2; exit 1; }
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver64)

export WINEPREFIX="$root/build-windows/${wine_prefix:-wineprefix}"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64
mkdir -p "$WINEPREFIX"

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "$(basename "$0"): making the Wine prefix in $WINEPREFIX"
  timeout 300 "$wine_loader" wineboot -i >/dev/null 2>&1
fi

# A fresh prefix has neither of the layer's font faces ("Lucida Console",
# "Courier New"). Windows ships Courier New; here it is stood in for by
# Liberation Mono (Debian's fonts-liberation).
"$wine_loader" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "Courier New" \
  /d "Liberation Mono" /f >/dev/null 2>&1
