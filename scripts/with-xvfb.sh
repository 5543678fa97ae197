#!/usr/bin/env bash
# Runs a command with DISPLAY set to a private Xvfb server, which is started
# first and stopped afterwards. The end-to-end tests and the display
# benchmark run inside it.
set -u
screen_size=${TAMSO_XVFB_SCREEN:-1280x1024x24}
for n in $(seq 90 140); do
  [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { display_number=$n; break; }
done
: "${display_number:?no free X display number}"
Xvfb ":$display_number" -screen 0 "$screen_size" -nolisten tcp -ac >/tmp/tamso-xvfb-$display_number.log 2>&1 &
xvfb_pid=$!
trap 'kill $xvfb_pid 2>/dev/null; wait $xvfb_pid 2>/dev/null' EXIT
# Poll for the server's socket instead of sleeping a fixed time.
for _ in $(seq 1 200); do
  [ -S "/tmp/.X11-unix/X$display_number" ] && break
  kill -0 $xvfb_pid 2>/dev/null || { echo "Xvfb failed to start:" >&2; cat /tmp/tamso-xvfb-$display_number.log >&2; exit 1; }
  sleep 0.05
done
export DISPLAY=":$display_number"
"$@"
