#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR and checks the result: the
# layout, the host manifests, the desktop entry and AppStream metadata, and
# the installed programs running from there (vesmara-cli, a framed
# getSettings to the host, the app's first frame offscreen).
#
#   install-tree-test.sh BUILD_DIR APP(0|1) HOST_MANIFESTS(0|1) BROWSER_EXTENSIONS(0|1)
set -euo pipefail
build=$1
app=$2
manifests=$3
browser_extensions=$4
here=$(cd "$(dirname "$0")" && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in desktop-file-validate appstreamcli file readelf unzip; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps installs it)"
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/root
prefix=/usr
DESTDIR=$root cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; fail "cmake --install"; }
files=$work/files
(cd "$root" && find . ! -type d | sed 's/^\.//') >"$files"
# shellcheck source=check-install.sh
source "$here/check-install.sh"
check_layout
check_extension_ids "$browser_extensions" "$manifests"
if ((manifests)); then
  check_host_manifests
else
  echo "host manifests: not installed by this build (VESMARA_INSTALL_HOST_MANIFESTS=OFF)"
fi
check_desktop_integration
check_programs_run
echo "install tree: ok"
