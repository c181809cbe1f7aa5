# Checks shared by the install tests: what an install of Vesmara holds and
# that it runs from there. Sourced; needs `fail` and these variables:
#   root    the folder the install went to (DESTDIR, or / for the package)
#   prefix  the install prefix (/usr)
#   app     1 when the app is part of the build
#   work    a scratch folder
#   files   a file listing every installed path (as on the system)
# check_extension_ids sets chromium_id, which the later checks use.

# The files of the layout, as an install under $prefix lays them out.
check_layout() {
  local p=$root$prefix
  local expected=(
    "$p/bin/vesmara-cli" "$p/libexec/vesmara/vesmara-extension"
    "$p/share/vesmara/Presets.json" "$p/share/vesmara/Localizable.json"
    "$p/share/vesmara/extension/chromium/manifest.json" "$p/share/vesmara/extension/chromium/background.js"
    "$p/share/vesmara/extension/firefox/manifest.json" "$p/share/vesmara/extension/vesmara-firefox.xpi"
    "$p/share/vesmara/extension/vesmara-chromium.crx" "$p/share/vesmara/extension/chromium/access/access.html"
    "$p/share/man/man1/vesmara-cli.1.gz" "$p/share/man/man1/vesmara-extension.1.gz"
    "$p/libexec/vesmara/vesmara-http.so"
  )
  if ((app)); then
    expected+=(
      "$p/bin/vesmara" "$p/share/vesmara/Brevant_Brevant.bundle"
      "$p/share/vesmara/Licenses"
      "$p/share/applications/org.vesmara.Vesmara.desktop" "$p/share/metainfo/org.vesmara.Vesmara.metainfo.xml"
      "$p/share/icons/hicolor/scalable/apps/org.vesmara.Vesmara.svg" "$p/share/man/man1/vesmara.1.gz"
    )
    for size in 48 128 256; do expected+=("$p/share/icons/hicolor/${size}x$size/apps/org.vesmara.Vesmara.png"); done
  fi
  for file in "${expected[@]}"; do [[ -e $file ]] || fail "missing from the install: ${file#"$root"}"; done
  for program in "$p/bin/vesmara-cli" "$p/libexec/vesmara/vesmara-extension" ${app:+"$p/bin/vesmara"}; do
    [[ -x $program ]] || fail "not executable: $program"
  done
  [[ ! -e $p/bin/vesmara-extension ]] || fail "the host belongs in libexec/vesmara, not bin"
  # Nothing of the build tree is needed: no run path into it.
  for program in "$p/bin/vesmara-cli" "$p/libexec/vesmara/vesmara-http.so" ${app:+"$p/bin/vesmara"}; do
    if readelf -d "$program" | grep -Eq 'R(UN)?PATH'; then fail "$program keeps a run path: $(readelf -d "$program" | grep PATH)"; fi
  done
  # The command line starts for every change: the HTTP stack comes with the
  # module on its first request, and ICU is linked in.
  if readelf -d "$p/bin/vesmara-cli" | grep -Eq 'NEEDED.*\[lib(curl|icu)'; then
    fail "vesmara-cli loads libcurl or ICU at start: $(readelf -d "$p/bin/vesmara-cli" | grep -E 'NEEDED.*lib(curl|icu)')"
  fi
  if ((app)); then
    for size in 48 128 256; do
      file "$p/share/icons/hicolor/${size}x$size/apps/org.vesmara.Vesmara.png" | grep -q "$size x $size" ||
        fail "the ${size} px icon is not ${size} x ${size}"
    done
  fi
  # The .xpi: the Firefox variant with its manifest at the top.
  unzip -p "$p/share/vesmara/extension/vesmara-firefox.xpi" manifest.json | grep -q '"vesmara@vesmara.org"' ||
    fail "the .xpi has no Firefox manifest with the add-on id at its top"
  echo "layout: ok"
}

# The extension where the browsers load it, and the one id of each
# variant (installed-ids.mjs): the signed CRX, the unpacked folder, the
# external-extension files and Firefox's system-wide add-on, and the host
# manifests allowing exactly those ids.
#   check_extension_ids BROWSER_EXTENSIONS(0|1) HOST_MANIFESTS(0|1)
check_extension_ids() {
  command -v node >/dev/null || fail "node is missing (scripts/install-deps installs it)"
  local out
  out=$(node "$here/installed-ids.mjs" "$root" "$prefix" "$1" "$2" <"$files") || fail "the installed extension and its ids"
  chromium_id=$(tail -n1 <<<"$out")
  [[ $chromium_id =~ ^[a-p]{32}$ ]] || fail "no Chromium id: $out"
  head -n -1 <<<"$out"
  echo "extension ids: ok"
}

# The system-wide host manifests: where each browser looks, naming the
# installed host (which ids they allow: check_extension_ids).
check_host_manifests() {
  local host=$prefix/libexec/vesmara/vesmara-extension
  local dir browser manifest
  for browser in chromium firefox; do
    [[ -f $root$prefix/share/vesmara/native-messaging-hosts/$browser/org.vesmara.vesmara.json ]] ||
      fail "missing from the install: $prefix/share/vesmara/native-messaging-hosts/$browser/org.vesmara.vesmara.json"
  done
  for pair in /etc/chromium/native-messaging-hosts:chromium /etc/opt/chrome/native-messaging-hosts:chromium \
              /usr/lib/mozilla/native-messaging-hosts:firefox; do
    dir=${pair%%:*}
    browser=${pair##*:}
    manifest=$root$dir/org.vesmara.vesmara.json
    [[ -L $manifest ]] || fail "no host manifest link at $dir"
    [[ $(readlink "$manifest") == "$prefix/share/vesmara/native-messaging-hosts/$browser/org.vesmara.vesmara.json" ]] ||
      fail "$dir/org.vesmara.vesmara.json points to $(readlink "$manifest")"
    python3 - "$root$(readlink "$manifest")" "$host" "$browser" <<'PY' || fail "host manifest for $dir"
import json, sys
path, host, browser = sys.argv[1:]
m = json.load(open(path))
assert m["name"] == "org.vesmara.vesmara" and m["type"] == "stdio", m
assert m["path"] == host, f'path {m["path"]}, expected {host}'
assert ("allowed_extensions" if browser == "firefox" else "allowed_origins") in m, m
PY
  done
  echo "host manifests: ok"
}

# The desktop entry and the AppStream metadata pass their validators, and
# the entry's icon is found in the hicolor theme's folders.
check_desktop_integration() {
  ((app)) || return 0
  local p=$root$prefix
  desktop-file-validate "$p/share/applications/org.vesmara.Vesmara.desktop" || fail "desktop-file-validate"
  appstreamcli validate --no-net "$p/share/metainfo/org.vesmara.Vesmara.metainfo.xml" || fail "appstreamcli validate"
  grep -qx 'Icon=org.vesmara.Vesmara' "$p/share/applications/org.vesmara.Vesmara.desktop" || fail "desktop entry icon"
  grep -qx 'Exec=vesmara' "$p/share/applications/org.vesmara.Vesmara.desktop" || fail "desktop entry command"
  echo "desktop entry and AppStream metadata: ok"
}

# The installed programs run from the install, with settings of their own.
check_programs_run() {
  local p=$root$prefix
  local -a env_=(env -u VESMARA_RESOURCE_DIR HOME="$work/home" XDG_CONFIG_HOME="$work/config")
  mkdir -p "$work/home"
  local presets
  presets=$(cd / && "${env_[@]}" "$p/bin/vesmara-cli" presets list) || fail "installed vesmara-cli presets list"
  grep -q "Safari (iOS)" <<<"$presets" || fail "vesmara-cli lists no built-in presets: $presets"
  (cd / && "${env_[@]}" "$p/bin/vesmara-cli" sites add example.com --user-agent "Installed/1.0" --viewport mobile) ||
    fail "installed vesmara-cli sites add"
  # A framed getSettings to the installed host, as a browser sends it.
  local reply
  reply=$(cd / && "${env_[@]}" python3 - "$p/libexec/vesmara/vesmara-extension" "$chromium_id" <<'PY'
import json, struct, subprocess, sys
message = json.dumps({"function": "getSettings"}).encode()
out = subprocess.run([sys.argv[1], f"chrome-extension://{sys.argv[2]}/"],
                     input=struct.pack("=I", len(message)) + message, stdout=subprocess.PIPE, check=True).stdout
(n,) = struct.unpack("=I", out[:4])
assert len(out) == 4 + n, "one reply frame"
print(out[4:].decode())
PY
) || fail "installed host: getSettings"
  python3 -c '
import json, sys
reply = json.loads(sys.argv[1])["message"]
sites = json.loads(reply["siteSettings"])
assert any(s["domain"] == "example.com" and s["userAgent"] == "Installed/1.0" for s in sites), reply
' "$reply" || fail "the host did not answer with the site vesmara-cli saved: $reply"
  echo "host: $reply"
  # Every command --help names is in the manual page.
  local usage page
  usage=$("$p/bin/vesmara-cli" --help) || fail "vesmara-cli --help"
  page=$(zcat "$p/share/man/man1/vesmara-cli.1.gz" | sed 's/\\f[BIRP]//g; s/\\-/-/g')
  while read -r group command _; do
    [[ $group =~ ^(global|sites|presets|updates)$ ]] || continue
    grep -q "$group $command" <<<"$page" || fail "the manual page of vesmara-cli lacks \"$group $command\""
  done <<<"$usage"
  if ((app)); then
    # The app starts from the install and shows its first frame.
    (cd / && "${env_[@]}" QT_QPA_PLATFORM=offscreen VESMARA_SITE_ICONS=off timeout 60 "$p/bin/vesmara" --quit-after-first-frame) ||
      fail "the installed app did not show its first frame"
    check_app_http_module
  fi
  echo "programs: ok"
}

# The installed app finds its HTTP module (loaded with the first request):
# the version check it starts after its first frame reaches a loopback
# server.
check_app_http_module() {
  local p=$root$prefix
  local port_file=$work/http-port requests=$work/http-requests server app_pid port="" i
  python3 - "$port_file" "$requests" <<'PY' &
import http.server, sys

class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        with open(sys.argv[2], "a") as log:
            log.write(self.path + "\n")
        self.send_response(404)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def log_message(self, *args):
        pass

server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
with open(sys.argv[1] + ".part", "w") as out:
    out.write(str(server.server_port))
import os
os.rename(sys.argv[1] + ".part", sys.argv[1])
server.serve_forever()
PY
  server=$!
  for ((i = 0; i < 100; i++)); do [[ -s $port_file ]] && break; sleep 0.1; done
  port=$(cat "$port_file" 2>/dev/null) || { kill "$server"; fail "the loopback server did not start"; }
  local url=http://127.0.0.1:$port
  (cd / && exec env -u VESMARA_RESOURCE_DIR HOME="$work/home" XDG_CONFIG_HOME="$work/config" \
      QT_QPA_PLATFORM=offscreen VESMARA_SITE_ICONS=off VESMARA_CHROME_VERSIONS_URL="$url/chrome" \
      VESMARA_EDGE_DESKTOP_RELEASE_NOTES_URL="$url/edge-desktop" VESMARA_EDGE_MOBILE_RELEASE_NOTES_URL="$url/edge-mobile" \
      VESMARA_APP_STORE_LOOKUP_URL="$url/lookup" "$p/bin/vesmara") &
  app_pid=$!
  for ((i = 0; i < 300; i++)); do
    grep -q '^/chrome' "$requests" 2>/dev/null && break
    sleep 0.1
  done
  kill "$app_pid" "$server" 2>/dev/null || true
  wait "$app_pid" "$server" 2>/dev/null || true
  grep -q '^/chrome' "$requests" 2>/dev/null ||
    fail "the installed app made no request: is libexec/vesmara/vesmara-http.so found and loadable?"
  echo "app HTTP module: ok"
}
