#!/bin/sh
# Runs a command in a network namespace of its own in which only loopback is
# up, so that nothing a browser test starts can reach another machine.
# Exits 77 (skipped) where no such namespace can be made.
if ! unshare -n true 2>/dev/null; then
  echo "SKIP: no network namespace of our own (unshare -n) for the browser test"
  exit 77
fi
exec unshare -n sh -c 'ip link set lo up && exec "$@"' sh "$@"
