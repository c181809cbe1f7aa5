#!/usr/bin/env bash
# Opens the app on a 1366x768 X server (Xvfb, with a window manager when one
# is installed) at the given scale and checks that the whole window, title
# bar included, is on the screen; then resizes it, opens the app again and
# checks that the size was kept.
#
#   window-on-small-screen.sh APP SCALE
# Exit status 77 (skipped) when Xvfb, xdotool or xwininfo is missing.
set -euo pipefail
app=$1
scale=${2:-1}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=x-session.sh
source "$here/x-session.sh"
require_tools Xvfb xdotool xwininfo
# A display of our own (the server picks a free number: two of these tests
# may start at the same moment), version sources nobody answers.
start_x_session
command -v openbox >/dev/null && echo "window manager: openbox"
export QT_SCALE_FACTOR=$scale

# The app's window once it is shown and has settled (looked up again after a
# second: the first one found may be replaced while the window is mapped).
find_window() {
  window=$(timeout 30 xdotool search --sync --onlyvisible --pid "$app_pid" --name '^Vesmara$' | tail -1)
  [[ -n $window ]] || { echo "no window"; cat "$work/app.log"; exit 1; }
}
start_app() {
  "$app" >"$work/app.log" 2>&1 &
  app_pid=$!
  pids+=($app_pid)
  find_window
  sleep 1
  find_window
}

# The client area's place and size in device pixels, and the frame the
# window manager adds (left right top bottom).
measure() {
  local info attempt
  for attempt in 1 2 3 4 5; do
    info=$(xwininfo -id "$window" 2>/dev/null) && break
    sleep 0.5
    find_window
  done
  x=$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")
  y=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")
  width=$(awk '/Width:/ {print $2}' <<<"$info")
  height=$(awk '/Height:/ {print $2}' <<<"$info")
  read -r left right top bottom < <(xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null |
    sed -n 's/.*= *//p' | tr -d ',' ; true) || true
  left=${left:-0} right=${right:-0} top=${top:-0} bottom=${bottom:-0}
  echo "scale $scale: client ${width}x${height} at $x,$y, frame $left $right $top $bottom"
}

start_app
measure
if (( x - left < 0 || y - top < 0 || x + width + right > 1366 || y + height + bottom > 768 )); then
  echo "FAIL: the window does not fit the 1366x768 screen"
  exit 1
fi
if (( height < 300 )); then
  echo "FAIL: the window is only $height pixels high"
  exit 1
fi

# A size of the user's own is kept for the next start.
# (In device pixels: at scale 2 the screen holds 683x384 points.)
if (( scale == 1 )); then want_width=560 want_height=600; else want_width=1100 want_height=672; fi
xdotool windowsize "$window" "$want_width" "$want_height"
sleep 3
kill "$app_pid"
wait "$app_pid" 2>/dev/null || true
start_app
measure
if (( width != want_width || height != want_height )); then
  echo "FAIL: the window came back ${width}x${height}, not ${want_width}x${want_height}"
  exit 1
fi
echo "ok"
