#!/usr/bin/env bash
# Focus returns where it came from: in the real app on an X server of its
# own, each kind of popup is opened from the keyboard and closed (the site
# editor with Escape, a row's menu, the preset menu, the viewport menu);
# then Return alone, without a Tab, must act on the control that opened it
# again, which the command line sees in the store. A row's menu that
# deletes the row leaves the focus on the row that takes its place.
#
#   focus-returns-after-popups.sh APP CLI
# Exit status 77 (skipped) when Xvfb or xdotool is missing.
set -euo pipefail
app=$1
cli=$2
here=$(dirname "$0")
# shellcheck source=x-session.sh
source "$here/x-session.sh"
require_tools Xvfb xdotool python3
start_x_session

"$cli" sites add a.example --user-agent "A/1" >/dev/null
"$cli" sites add b.example --user-agent "B/1" >/dev/null

# The user agent of a listed site ("-" when it is not listed).
user_agent_of() {
  "$cli" sites list --json | python3 -c '
import json, sys
sites = {s["domain"]: s["userAgent"] for s in json.load(sys.stdin)}
print(sites.get(sys.argv[1], "-"))' "$1"
}
global_line() { "$cli" global show | sed -n "s/^$1: //p"; }
# expect WHAT COMMAND... VALUE: waits up to 5 s for the command to print VALUE.
expect() {
  local what=$1 value=${*: -1} got _
  local command=("${@:2:$#-2}")
  for _ in $(seq 25); do
    got=$("${command[@]}")
    [[ $got == "$value" ]] && { echo "ok: $what"; return; }
    sleep 0.2
  done
  fail "$what: expected '$value', found '$got'"
}
# Replaces the text of the focused user-agent field and saves with Return.
retype() {
  keys ctrl+a
  type_text "$1"
  keys Return
}

start_app "$app"

# The editor sheet, closed with Escape: Return opens it again on the row
# (the first row takes the focus on the fifth Tab, after the global
# settings, Add, the search and the order).
keys Tab Tab Tab Tab Tab Return Escape
keys Return
retype "Sheet/2"
expect "after the editor closed with Escape, Return edited the row again" user_agent_of a.example "Sheet/2"

# Saving closed the sheet with the focus back on the row; its menu (the
# menu key) closed with Escape gives it back too.
keys Menu Escape
keys Return
retype "Menu/3"
expect "after the row's menu closed, Return edited the row" user_agent_of a.example "Menu/3"

# The menu's last entry deletes the row: the next row takes the focus.
keys Menu Down Down Down Return
expect "the row's menu deleted the row" user_agent_of a.example "-"
keys Return
retype "Next/4"
expect "after the delete, Return edited the row that took its place" user_agent_of b.example "Next/4"

# The preset menu of Global Settings: closed with Escape, Return opens it
# again, and the second preset is picked from it.
keys shift+Tab shift+Tab shift+Tab shift+Tab Return
keys Tab Tab Return Escape
keys Return Down Down Return
expect "after the preset menu closed, Return opened it again" global_line Viewport "Mobile"
[[ -n $(global_line "User agent") ]] || fail "the preset picked set no user agent"

# The viewport menu: the same, and Desktop (after Default) picked.
keys Tab Return Escape
keys Return Down Down Return
expect "after the viewport menu closed, Return opened it again" global_line Viewport "Desktop"
echo "ok"
