#!/usr/bin/env bash
# Keys act only on what is shown: in the real app on an X server of its own
# (Xvfb, with a window manager when one is installed), the keyboard focus is
# put on a site row of the Settings tab (Tab five times), another tab is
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
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=x-session.sh
source "$here/x-session.sh"
require_tools Xvfb xdotool
start_x_session

sites() { "$cli" sites list --json; }
"$cli" sites add kept.example --user-agent "Kept/1.0" >/dev/null
before=$(sites)

start_app "$app"

# The first row of the list takes the focus on the fifth Tab (after the
# global settings, Add, the search and the order).
keys Tab Tab Tab Tab Tab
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
