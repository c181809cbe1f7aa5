#!/usr/bin/env bash
# Keys act only on what is shown: in the real app on an X server of its own
# (Xvfb, with a window manager when one is installed), the keyboard focus is
# put on a site row of the Settings tab (Tab, Tab, Tab), another tab is
# picked with Ctrl+1, Ctrl+3 or Ctrl+4, and Delete and Space are pressed
# there. The row, now hidden, must take neither: the command line, over the
# same store, still lists the site, and Ctrl+2 finds the row focused as it
# was left.
#
#   keys-stay-on-shown-tab.sh APP CLI
# Exit status 77 (skipped) when Xvfb or xdotool is missing.
set -euo pipefail
app=$1
cli=$2
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "no $tool: skipped"; exit 77; }
done

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1366x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
display=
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
for name in VESMARA_CHROME_VERSIONS_URL VESMARA_EDGE_DESKTOP_RELEASE_NOTES_URL \
            VESMARA_EDGE_MOBILE_RELEASE_NOTES_URL VESMARA_APP_STORE_LOOKUP_URL; do
  export "$name=http://127.0.0.1:9/"
done

sites() { "$cli" sites list --json; }
"$cli" sites add kept.example --user-agent "Kept/1.0" >/dev/null
before=$(sites)

"$app" >"$work/app.log" 2>&1 &
app_pid=$!
pids+=($app_pid)
window=
for _ in 1 2; do
  window=$(timeout 30 xdotool search --sync --onlyvisible --pid "$app_pid" --name '^Vesmara$' | tail -1)
  [[ -n $window ]] || { echo "no window"; cat "$work/app.log"; exit 1; }
  sleep 1
done
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
sleep 0.5

# One key at a time, each given the time to take effect (the first showing
# of a tab loads its screens).
keys() {
  local key
  for key in "$@"; do
    xdotool key --window "$window" "$key"
    case $key in ctrl+*) sleep 0.7 ;; *) sleep 0.3 ;; esac
  done
}
fail() {
  echo "FAIL: $*"
  echo "--- app log"
  cat "$work/app.log"
  exit 1
}

# The first row of the list takes the focus on the third Tab.
keys Tab Tab Tab
for tab in 3 1 4; do
  keys "ctrl+$tab" Delete
  [[ $(sites) == "$before" ]] || fail "Delete on tab $tab reached the hidden Settings list: $(sites)"
  # Space would open the hidden row's editor over this tab, which would
  # then keep Ctrl+2 and Delete below to itself.
  keys space ctrl+2
  echo "tab $tab: the hidden row took no keys"
done
# Back on Settings, the row has the focus it was left with (on a slow
# machine the app may take a moment).
keys Delete
for _ in $(seq 20); do
  [[ $(sites) == "[]" ]] && break
  sleep 0.25
done
[[ $(sites) == "[]" ]] || fail "back on Settings, Delete did not reach the row left focused: $(sites)"
echo "ok"
