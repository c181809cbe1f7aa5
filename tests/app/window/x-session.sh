# Shared by the window tests: an X server of their own (Xvfb at 1366x768,
# with openbox when it is installed), the app's stores in a temporary
# folder and every version source pointed at a closed loopback port.
# Source it, then call start_x_session. Sets `work` (removed on exit),
# `pids` (ended on exit) and DISPLAY.

require_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "no $tool: skipped"; exit 77; }
  done
}

work=$(mktemp -d)
pids=()
cleanup_x_session() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup_x_session EXIT

start_x_session() {
  Xvfb -displayfd 3 -screen 0 1366x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  pids+=($!)
  local display= _
  for _ in $(seq 100); do
    display=$(tr -d '[:space:]' <"$work/display")
    [[ -n $display ]] && break
    sleep 0.1
  done
  if [[ -z $display ]]; then
    echo "Xvfb did not start:" >&2
    cat "$work/xvfb.log" >&2
    exit 1
  fi
  export DISPLAY=":$display"
  if command -v openbox >/dev/null; then
    openbox --sm-disable >"$work/wm.log" 2>&1 &
    pids+=($!)
    sleep 1
  fi
  export XDG_CONFIG_HOME=$work/config QT_QPA_PLATFORM=xcb VESMARA_SITE_ICONS=off
  local name
  for name in VESMARA_CHROME_VERSIONS_URL VESMARA_EDGE_DESKTOP_RELEASE_NOTES_URL \
              VESMARA_EDGE_MOBILE_RELEASE_NOTES_URL VESMARA_APP_STORE_LOOKUP_URL; do
    export "$name=http://127.0.0.1:9/"
  done
}

# start_app APP: starts it, waits for its window and gives it the keyboard;
# sets `app_pid` and `window`.
start_app() {
  "$1" >"$work/app.log" 2>&1 &
  app_pid=$!
  pids+=($app_pid)
  window=
  local _
  for _ in 1 2; do
    window=$(timeout 30 xdotool search --sync --onlyvisible --pid "$app_pid" --name '^Vesmara$' | tail -1)
    [[ -n $window ]] || { echo "no window"; cat "$work/app.log"; exit 1; }
    sleep 1
  done
  xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
  # The pointer away from the window: a menu would light up the item under it.
  xdotool mousemove 0 0
  sleep 0.5
}

# One key at a time, each given the time to take effect (the first showing
# of a tab loads its screens; sheets and menus slide).
keys() {
  local key
  for key in "$@"; do
    xdotool key --window "$window" "$key"
    case $key in ctrl+*) sleep 0.7 ;; *) sleep 0.4 ;; esac
  done
}
type_text() {
  xdotool type --window "$window" --delay 20 "$1"
  sleep 0.3
}
fail() {
  echo "FAIL: $*"
  echo "--- app log"
  cat "$work/app.log"
  exit 1
}
