#!/usr/bin/env bash
# The Debian package on this machine: builds it with CPack, installs it with
# dpkg, checks and runs what it installed (as the install-tree test does,
# plus Chromium and Firefox ESR finding the extension and the host by
# themselves: installed-browsers.mjs), removes it, and checks that nothing
# of it is left but the user's data.
#
#   deb-package-test.sh BUILD_DIR APP(0|1) HOST_MANIFESTS(0|1) BROWSER_EXTENSIONS(0|1)
#
# Installing needs root: skipped (exit 77) otherwise, and when a vesmara
# package is installed already, which this test leaves alone.
set -euo pipefail
build=$(cd "$1" && pwd)
app=$2
manifests=$3
browser_extensions=$4
here=$(cd "$(dirname "$0")" && pwd)
SKIP=77
fail() { echo "FAIL: $*" >&2; exit 1; }

if [[ $(id -u) -ne 0 ]]; then
  echo "SKIP: installing the package needs root (dpkg -i); run this test as root to try it"
  exit $SKIP
fi
if [[ $(dpkg-query -W -f='${Status}' vesmara 2>/dev/null || true) == *" installed" ]]; then
  echo "SKIP: a vesmara package is installed on this machine already; this test leaves it alone"
  exit $SKIP
fi
((manifests)) || fail "the package needs the system-wide host manifests: configure with VESMARA_INSTALL_HOST_MANIFESTS=ON"
((browser_extensions)) || fail "the package lays the extension out for the browsers: configure with VESMARA_INSTALL_BROWSER_EXTENSIONS=ON"
for tool in cpack dpkg-shlibdeps file desktop-file-validate appstreamcli unzip; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps installs it)"
done

work=$(mktemp -d)
installed=0
# installed-browsers.mjs lays out another extension's folder there (and
# removes it); should it end early, the folder goes here.
other_extension=/usr/share/chromium/extensions/vesmara-test-other
had_extension_folders=0
[[ -d ${other_extension%/*} ]] && had_extension_folders=1
cleanup() {
  if ((installed)); then dpkg -r vesmara >/dev/null 2>&1 || true; fi
  rm -rf "$work" "$other_extension"
  if ((!had_extension_folders)); then rmdir "${other_extension%/*}" 2>/dev/null || true; fi
}
trap cleanup EXIT

# ---------------------------------------------------------------- build
(cd "$build" && cpack -G DEB -B "$work/package") >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack -G DEB"; }
deb=$(find "$work/package" -maxdepth 1 -name 'vesmara_*.deb' | head -1)
[[ -n $deb ]] || fail "cpack made no vesmara_*.deb"
echo "package: $(basename "$deb") ($(du -k "$deb" | cut -f1) KiB)"
dpkg-deb --field "$deb" Package Version Architecture Depends Recommends
depends=$(dpkg-deb --field "$deb" Depends)
# dpkg-shlibdeps found the linked libraries.
for library in libc6 libstdc++6 libcurl4; do
  grep -q "$library" <<<"$depends" || fail "Depends lacks $library (dpkg-shlibdeps): $depends"
done
if ((app)); then
  grep -q "libqt6quick6" <<<"$depends" || fail "Depends lacks libqt6quick6: $depends"
fi
# Every file under /usr or the browsers' folders; nothing of the build.
dpkg-deb --contents "$deb" | awk '{print $6}' >"$work/contents"
if grep -Ev '^\./(usr/|etc/chromium/|etc/opt/chrome/|$|etc/$|etc/opt/$)' "$work/contents"; then fail "files outside the layout"; fi
if grep '^\./usr/local' "$work/contents"; then fail "the package installs under /usr/local"; fi

# The browsers run in a network namespace with loopback only, with node and
# the repository's playwright-core and puppeteer-core.
browsers=0
loopback_only=(sh "$here/../webextension/loopback-only.sh")
if ! command -v node >/dev/null || [[ ! -d $here/../../node_modules/playwright-core || ! -d $here/../../node_modules/puppeteer-core ]]; then
  echo "(no node, playwright-core or puppeteer-core: the browser part is left out; scripts/install-node-deps installs them)"
elif ! "${loopback_only[@]}" true >/dev/null; then
  echo "(no network namespace of our own: the browser part is left out)"
else
  browsers=1
fi
# A Firefox profile that a user had before installing Vesmara.
old_profile=""
if ((browsers)) && [[ -x /usr/bin/firefox-esr ]]; then
  old_profile=$work/old-firefox-profile
  mkdir -p "$work/home"
  HOME=$work/home "${loopback_only[@]}" node "$here/installed-browsers.mjs" old-profile "$old_profile" ||
    fail "a Firefox profile before the install"
fi

# ---------------------------------------------------------------- install
dpkg -i "$deb" >"$work/dpkg-i.log" 2>&1 || { cat "$work/dpkg-i.log"; fail "dpkg -i"; }
installed=1
files=$work/files
dpkg -L vesmara | sort >"$files"
root=""
prefix=/usr
# shellcheck source=check-install.sh
source "$here/check-install.sh"
check_layout
check_extension_ids 1 1
check_host_manifests
check_desktop_integration
check_programs_run
if ((app)); then
  # The icon as an icon theme finds it: the entry's Icon name in folders the
  # hicolor theme lists.
  index=/usr/share/icons/hicolor/index.theme
  [[ -f $index ]] || fail "no hicolor theme at $index"
  for dir in scalable/apps 48x48/apps 128x128/apps 256x256/apps; do
    grep -q "^\[$dir\]" "$index" || fail "the hicolor theme has no folder $dir"
  done
  echo "icon theme: ok"
fi

# Chromium and Firefox find the installed extension and host by themselves.
if ((browsers)); then
  VESMARA_CLI=/usr/bin/vesmara-cli VESMARA_CHROMIUM_ID=$chromium_id VESMARA_OLD_FIREFOX_PROFILE=$old_profile \
    "${loopback_only[@]}" node "$here/installed-browsers.mjs" || {
      status=$?
      ((status == SKIP)) && echo "(no Chromium or Firefox ESR: the browser part is left out)" || fail "the installed extension in the browsers"
    }
fi

# ---------------------------------------------------------------- remove
user_data=$work/config/group.org.vesmara.Vesmara/defaults.sqlite3
[[ -f $user_data ]] || fail "the programs left no settings at $user_data"
dpkg -r vesmara >"$work/dpkg-r.log" 2>&1 || { cat "$work/dpkg-r.log"; fail "dpkg -r"; }
installed=0
status=$(dpkg-query -W -f='${Status}' vesmara 2>/dev/null || true)
[[ -z $status || $status == *not-installed ]] || fail "after dpkg -r the package is \"$status\", not gone"
left=()
while read -r path; do
  if [[ -L $path || -f $path ]]; then
    left+=("$path")
  elif [[ -d $path && -z $(ls -A "$path") ]] && ! dpkg -S "$path" >/dev/null 2>&1; then
    left+=("$path/")  # an empty folder of ours
  fi
done <"$work/files"
((${#left[@]} == 0)) || fail "left behind after dpkg -r: ${left[*]}"
for file in "/usr/lib/chromium/extensions/$chromium_id.json" "/usr/share/google-chrome/extensions/$chromium_id.json" \
            "/usr/share/mozilla/extensions/{ec8030f7-c20a-464f-9b0e-13a3a9e97384}/vesmara@vesmara.org.xpi" \
            /usr/share/vesmara/extension/vesmara-chromium.crx; do
  [[ ! -e $file ]] || fail "the extension file $file is left after dpkg -r"
done
[[ -f $user_data ]] || fail "the user's settings went with the package"
echo "removed: nothing left but the user's settings"
echo "package: ok"
