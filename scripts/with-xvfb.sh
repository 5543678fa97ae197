#!/usr/bin/env bash
# Runs a command with DISPLAY set to a private Xvfb server, which is started
# first and stopped afterwards. The end-to-end tests and the display
# benchmark run inside it. Several runs may start at once, so the server
# picks a free display number itself and writes it back (-displayfd).
set -u
screen_size=${TAMSO_XVFB_SCREEN:-1280x1024x24}
number_file=$(mktemp)
log=$(mktemp)
Xvfb -displayfd 3 -screen 0 "$screen_size" -nolisten tcp -ac 3>"$number_file" >"$log" 2>&1 &
xvfb_pid=$!
trap 'kill $xvfb_pid 2>/dev/null; wait $xvfb_pid 2>/dev/null; rm -f "$number_file" "$log"' EXIT
# Poll for the number (written once the server listens) instead of sleeping a fixed time.
for _ in $(seq 1 400); do
  display_number=$(tr -dc 0-9 <"$number_file")
  [ -n "$display_number" ] && break
  kill -0 $xvfb_pid 2>/dev/null || { echo "Xvfb failed to start:" >&2; cat "$log" >&2; exit 1; }
  sleep 0.05
done
[ -n "$display_number" ] || { echo "Xvfb did not start in time:" >&2; cat "$log" >&2; exit 1; }
export DISPLAY=":$display_number"
"$@"
