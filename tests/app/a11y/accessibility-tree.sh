#!/usr/bin/env bash
# The accessibility tree: the real app on an X server of its own, with the
# accessibility bus of a session bus of its own (at-spi2-core), walked over
# AT-SPI by accessibility-tree.py (python3-pyatspi).
#
#   accessibility-tree.sh APP CLI
# Exit status 77 (skipped) when Xvfb, xdotool, the session bus, the
# accessibility bus or pyatspi is missing, or the bus does not start.
set -euo pipefail
app=$1
cli=$2
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../window/x-session.sh
source "$here/../window/x-session.sh"
require_tools Xvfb xdotool dbus-run-session
launcher=
for candidate in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
  [[ -x $candidate ]] && launcher=$candidate && break
done
[[ -n $launcher ]] || { echo "no at-spi-bus-launcher: skipped"; exit 77; }
# The system's Python, which has the Debian package's pyatspi.
python=/usr/bin/python3
"$python" -c 'import pyatspi' 2>/dev/null || { echo "no pyatspi: skipped"; exit 77; }
start_x_session

"$cli" sites add a.example --user-agent "A/1" >/dev/null
"$cli" sites add b.example --user-agent "B/1" --viewport mobile >/dev/null

export QT_ACCESSIBILITY=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 NO_AT_BRIDGE=0
# Within the session bus: the accessibility bus, the app, the walk.
export VESMARA_TEST_APP=$app VESMARA_TEST_LAUNCHER=$launcher VESMARA_TEST_PYTHON=$python \
       VESMARA_TEST_HERE=$here VESMARA_TEST_WORK=$work
status=0
dbus-run-session -- bash -c '
  set -uo pipefail
  source "$VESMARA_TEST_HERE/../window/x-session.sh"
  trap - EXIT
  work=$VESMARA_TEST_WORK
  "$VESMARA_TEST_LAUNCHER" --launch-immediately >"$work/bus.log" 2>&1 &
  launcher_pid=$!
  bus_is_up() {
    gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
      --method org.freedesktop.DBus.NameHasOwner org.a11y.Bus 2>/dev/null | grep -q true
  }
  for _ in $(seq 50); do
    bus_is_up && break
    sleep 0.1
  done
  if ! bus_is_up; then
    echo "the accessibility bus did not start: skipped"
    cat "$work/bus.log"
    kill $launcher_pid 2>/dev/null
    exit 77
  fi
  start_app "$VESMARA_TEST_APP"
  "$VESMARA_TEST_PYTHON" "$VESMARA_TEST_HERE/accessibility-tree.py" "$app_pid" "$window"
  result=$?
  [[ $result -eq 0 ]] || { echo "--- app log"; cat "$work/app.log"; }
  kill $app_pid $launcher_pid 2>/dev/null
  wait 2>/dev/null
  exit $result
' 2> >(grep -v "Failed to set fd limit" >&2) || status=$?
exit $status
