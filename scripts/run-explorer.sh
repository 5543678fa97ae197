#!/usr/bin/env bash
# Starts the explorer on the user's display, or says how to get one.
set -eu
if [ -z "${DISPLAY:-}" ]; then
  cat >&2 <<'MSG'
Tamso needs an X display and DISPLAY is not set.
  - On a desktop, run make run from a terminal of that desktop.
  - Over ssh, connect with ssh -X (or -Y) so that DISPLAY is forwarded.
  - Without a screen, start a virtual one: Xvfb :1 & then DISPLAY=:1 make run
MSG
  exit 1
fi
exec "$@"
