// What the extension's end-to-end tests in Chromium and Firefox share: the
// user agents they set, a temporary settings store with the command line
// and the native host over it, the loopback pages that show what the
// browser sent, and what a page is asked about itself.

import assert from 'node:assert/strict';
import { execFile, execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { existsSync, mkdirSync, mkdtempSync, readFileSync } from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { hostileRoutes } from './hostile-page.mjs';

export const SAFARI_IOS = 'Mozilla/5.0 (iPhone; CPU iPhone OS 18_5 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/18.5 Mobile/15E148 Safari/604.1';
export const EDGE_WINDOWS = 'Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/144.0.0.0 Safari/537.36 Edg/144.0.3719.92';
export const FIREFOX_LINUX = 'Mozilla/5.0 (X11; Linux x86_64; rv:140.0) Gecko/20100101 Firefox/140.0';
export const CHROME_ANDROID = 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/145.0.0.0 Mobile Safari/537.36';

// Ends the test as skipped (exit status 77) when the browser is not there.
export function skipWithout(browserPath, name) {
  if (existsSync(browserPath)) return;
  console.log(`SKIP: no ${name} at ${browserPath}`);
  process.exit(77);
}

// The Chromium extension id a public key gives (the manifest's "key",
// base64 DER): the first 16 bytes of its SHA-256 in hex, digits 0-f
// written a-p.
export function extensionIdOf(publicKey) {
  const digest = createHash('sha256').update(Buffer.from(publicKey, 'base64')).digest('hex');
  return [...digest.slice(0, 32)].map((c) => String.fromCharCode(97 + parseInt(c, 16))).join('');
}

// The build's programs (VESMARA_BIN_DIR) and unpacked extension
// (VESMARA_EXTENSION_DIR), as CTest passes them; for the Chromium variant
// also its id, which the key the build wrote into its manifest fixes.
export function builtVesmara() {
  const binDir = process.env.VESMARA_BIN_DIR;
  const extensionDir = process.env.VESMARA_EXTENSION_DIR;
  assert.ok(binDir && extensionDir, 'VESMARA_BIN_DIR and VESMARA_EXTENSION_DIR must be set');
  const manifestFile = path.join(extensionDir, 'manifest.json');
  assert.ok(existsSync(manifestFile), `no extension at ${extensionDir}`);
  const { key } = JSON.parse(readFileSync(manifestFile, 'utf8'));
  return { binDir, extensionDir, chromiumExtensionId: key ? extensionIdOf(key) : null };
}

// Headless Chromium with the built extension loaded, in a profile of its
// own. The host it starts inherits `env`, so it opens the test's store.
// Names resolve only as `resolve` maps them to the loopback address
// ("vesmara.test", "*.vesmara.test"); every other name fails to resolve.
// `args`: more of Chromium's switches.
export function launchChromiumWithExtension(chromium, { chromiumPath, profile, extensionDir, env, resolve = [], args = [] }) {
  const rules = [...resolve.map((name) => `MAP ${name} 127.0.0.1`), 'MAP * ~NOTFOUND', 'EXCLUDE localhost', 'EXCLUDE 127.0.0.1'];
  return chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath,
    headless: true,
    viewport: null, // no emulated viewport: the tab's real width counts
    env,
    args: [
      '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--window-size=1280,800',
      `--disable-extensions-except=${extensionDir}`, `--load-extension=${extensionDir}`,
      `--host-resolver-rules=${rules.join(', ')}`,
      ...args,
    ],
  });
}

// The extension's service worker in a context of launchChromiumWithExtension.
export async function extensionWorker(context) {
  return context.serviceWorkers().find((w) => w.url().startsWith('chrome-extension://')) ??
    await context.waitForEvent('serviceworker', { timeout: 30000 });
}

// The Firefox add-on's id, and the internal id a preference gives it, so
// that its pages have a known address (extensionPage).
export const FIREFOX_ADDON_ID = 'vesmara@vesmara.org';
const FIREFOX_ADDON_UUID = '3c0f5a9e-6b1d-4e57-9a2c-8f4d7e1b2a60';
export const extensionPage = (page) => `moz-extension://${FIREFOX_ADDON_UUID}/${page}`;

// Headless Firefox in a profile of its own, every name but loopback sent to
// the page server at `port` as a proxy (nothing reaches the network). The
// host it starts inherits `env`, so it opens the test's store. `prefs`:
// more of Firefox's preferences.
export function launchFirefoxWithExtension(puppeteer, { firefoxPath, profile, env, port, prefs = {} }) {
  return puppeteer.launch({
    browser: 'firefox',
    executablePath: firefoxPath,
    headless: true,
    defaultViewport: null, // no emulated viewport: the tab's real width counts
    userDataDir: profile,
    env,
    args: ['--remote-allow-system-access'],
    extraPrefsFirefox: {
      'extensions.webextensions.uuids': JSON.stringify({ [FIREFOX_ADDON_ID]: FIREFOX_ADDON_UUID }),
      'network.proxy.type': 1,
      'network.proxy.http': '127.0.0.1',
      'network.proxy.http_port': port,
      'network.proxy.allow_hijacking_localhost': false,
      'network.dns.disablePrefetch': true,
      'network.http.speculative-parallel-limit': 0,
      ...prefs,
    },
  });
}

// An extension page to ask the extension's APIs from. Going to one may
// never report done, so the page is looked at after a short wait.
export async function openExtensionPage(page, address) {
  // The page open before must not count as the new one ready.
  await page.evaluate(() => { if (document.body) delete document.body.dataset.ready; }).catch(() => {});
  await page.goto(address, { timeout: 3000 }).catch(() => {});
  await page.waitForFunction(() => document.body?.dataset.ready === 'true', { timeout: 20000 });
}

export function logger() {
  const started = Date.now();
  return (text) => console.log(`[${((Date.now() - started) / 1000).toFixed(1)}s] ${text}`);
}

// Waits for a condition without judging how long it took.
export async function eventually(what, probe, limit = 20000) {
  const until = Date.now() + limit;
  for (;;) {
    const value = await probe();
    if (value) return value;
    if (Date.now() > until) throw new Error(`gave up waiting: ${what}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

// A temporary home with its own settings store; run(program, args) runs
// vesmara-cli or vesmara-extension from binDir over it.
export function temporaryVesmara(binDir, prefix) {
  const tmp = mkdtempSync(path.join(os.tmpdir(), prefix));
  const env = { ...process.env, XDG_CONFIG_HOME: path.join(tmp, 'config'), HOME: path.join(tmp, 'home') };
  mkdirSync(env.HOME, { recursive: true });
  const run = (program, args) =>
    execFileSync(path.join(binDir, program), args, { env, encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'], maxBuffer: 1 << 28 });
  const store = path.join(env.XDG_CONFIG_HOME, 'group.org.vesmara.Vesmara', 'defaults.sqlite3');
  const sql = (statements, args, input) => execFileSync('python3', ['-c', `import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
${statements}
db.execute("INSERT OR REPLACE INTO defaults (key, type, value) VALUES ('ShouldExtensionUpdate', 'bool', 1)")
db.commit()`, store, ...args], { input });
  return {
    tmp, env, run, store,
    cli: (...args) => run('vesmara-cli', args),
    // The app's More screen has the switch; this writes the store as it does.
    setAutoRefresh: (on) => sql(`db.execute("INSERT OR REPLACE INTO defaults (key, type, value) VALUES ('AutoRefreshEnabled', 'bool', ?)", (int(sys.argv[2]),))`,
      [on ? '1' : '0']),
    // As the app's global user-agent field writes while it is typed in:
    // each value with the flag, in one transaction, `everyMs` apart. Runs
    // beside the test (which goes on serving pages) until the last is
    // written; resolves with the longest time between two writes, in ms.
    typeGlobalUserAgent: (values, everyMs) => new Promise((resolve, reject) => {
      const child = execFile('python3', ['-c', `import json, sqlite3, sys, time
db = sqlite3.connect(sys.argv[1], timeout=15)
written = []
for index, value in enumerate(json.load(sys.stdin)):
    if index: time.sleep(float(sys.argv[2]) / 1000)
    with db:
        db.execute("INSERT OR REPLACE INTO defaults (key, type, value) VALUES ('UserAgent', 'string', ?)", (value,))
        db.execute("INSERT OR REPLACE INTO defaults (key, type, value) VALUES ('ShouldExtensionUpdate', 'bool', 1)")
    written.append(time.monotonic())
print(round(max(b - a for a, b in zip(written, written[1:])) * 1000))`, store, String(everyMs)],
      (error, stdout) => (error ? reject(error) : resolve(Number(stdout))));
      child.stdin.end(JSON.stringify(values));
    }),
    // As an older Vesmara may have left it: the list text (slashes escaped,
    // as the app writes it), with the flag that tells the extension.
    writeSiteList: (list) => sql(`db.execute("INSERT OR REPLACE INTO defaults (key, type, value) VALUES ('SiteSettings', 'string', ?)", (sys.stdin.read(),))`,
      [], JSON.stringify(list).replace(/\//g, '\\/')),
    // A store that refuses every change, as a read-only or full one does
    // (the tests run as root, whom file modes do not stop), and takes them
    // again.
    refuseChanges: (on) => execFileSync('python3', ['-c', `import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
for event in ("INSERT", "UPDATE", "DELETE"):
    db.execute("DROP TRIGGER IF EXISTS refuse_%s" % event.lower())
    if sys.argv[2] == "1":
        db.execute("CREATE TRIGGER refuse_%s BEFORE %s ON defaults BEGIN SELECT RAISE(ABORT, 'this store takes no changes'); END" % (event.lower(), event))
db.commit()`, store, on ? '1' : '0']),
  };
}

// Pages that show what the browser sent, a worker that reports what it
// sees, and the hostile page (hostile-page.mjs). Requests may come through
// it as a proxy (absolute addresses). pageLoads counts the pages sent for
// each "id" in the address.
export async function startPageServer() {
  const assetHeaders = new Map();
  const pageLoads = new Map();
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://x');
    const send = (type, body, headers = {}) => {
      res.writeHead(200, { 'content-type': type, 'cache-control': 'no-store', ...headers });
      res.end(body);
    };
    if (url.pathname === '/asset.js') {
      assetHeaders.set(url.searchParams.get('id'), req.headers);
      return send('text/javascript', '/* asset */');
    }
    if (url.pathname === '/worker.js')
      return send('text/javascript', `importScripts('helper.js');
        postMessage({ userAgent: navigator.userAgent, platform: navigator.platform, helper: self.helperLoaded === true,
                      location: location.href, hasUserAgentData: 'userAgentData' in navigator });`);
    if (url.pathname === '/helper.js') return send('text/javascript', 'self.helperLoaded = true;');
    if (url.pathname === '/echo') return send('application/json', JSON.stringify(req.headers), { 'access-control-allow-origin': '*' });
    if (hostileRoutes(url, send)) return undefined;
    // A site's service worker that makes up one page itself.
    if (url.pathname === '/sw.js')
      return send('text/javascript', `self.addEventListener('install', () => self.skipWaiting());
        self.addEventListener('activate', (e) => e.waitUntil(self.clients.claim()));
        self.addEventListener('fetch', (e) => {
          if (new URL(e.request.url).pathname === '/made-up')
            e.respondWith(new Response('<!doctype html><p>made by a service worker</p>', { headers: { 'content-type': 'text/html' } }));
        });`);
    const id = url.searchParams.get('id');
    if (id) pageLoads.set(id, (pageLoads.get(id) ?? 0) + 1);
    const headers = JSON.stringify(req.headers).replace(/</g, '\\u003c');
    const policy = url.pathname === '/strict' ? { 'content-security-policy': "script-src 'self' 'unsafe-inline'; worker-src 'self'" } : {};
    return send('text/html', `<!doctype html><html><head>
      <script>window.early = { userAgent: navigator.userAgent };</script>
      <script src="/asset.js?id=${url.searchParams.get('id') ?? ''}"></script>
      </head><body><script type="application/json" id="headers">${headers}</script></body></html>`, policy);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const port = server.address().port;
  return { server, port, assetHeaders, pageLoads, at: (host, page = 'page') => `http://${host}:${port}/${page}` };
}

// Typing in the app's global user-agent field, with automatic refresh on:
// twenty values in about two seconds, each stored with the flag as the app
// stores it, reload a tab open on `address` (a page of the page server
// covered by the global setting, `from` in force) once, and it shows the
// last value `to`. `vesmara` is what temporaryVesmara gave; the page is
// playwright's or puppeteer's.
export async function typingReloadsOnce({ page, address, pageLoads, vesmara, from, to, log }) {
  const id = `typing-${Date.now()}`;
  await page.goto(`${address}?id=${id}`);
  await eventually('the open tab shows the value before', async () => (await page.evaluate(() => navigator.userAgent)) === from);
  const typed = Array.from({ length: 20 }, (_, i) => to.slice(0, to.length - 19 + i));
  assert.ok(typed.every((value) => value !== from));
  const typedAt = Date.now();
  const longestGap = await vesmara.typeGlobalUserAgent(typed, 100);
  const typedFor = Date.now() - typedAt;
  let shows = '';
  await eventually('the open tab shows the last value typed', async () => {
    shows = await page.evaluate(() => document.readyState === 'complete' && navigator.userAgent).catch(() => '');
    return shows === to;
  }).catch((error) => { throw new Error(`${error.message}: after ${pageLoads.get(id) - 1} reload(s) it shows “${shows}”`); });
  const shownAfter = Date.now() - typedAt;
  await new Promise((resolve) => setTimeout(resolve, 1500)); // well past the extension's wait
  const reloads = pageLoads.get(id) - 1;
  log(`twenty changes in ${typedFor} ms (at most ${longestGap} ms apart): the open tab reloaded ${reloads} time(s), ` +
    `showing the last ${shownAfter} ms after the first`);
  assert.ok(longestGap < 500, `the changes came close together (one ${longestGap} ms after the one before)`);
  assert.equal(reloads, 1, 'one reload for the whole burst');
  const headers = JSON.parse(await page.evaluate(() => document.getElementById('headers').textContent));
  assert.equal(headers['user-agent'], to, 'and the page was asked for with the last value');
}

// Everything a page shows of the browser: run in the page (page.evaluate).
export async function pageSelfReport() {
  const frame = document.createElement('iframe');
  document.body.append(frame);
  const frameUserAgent = frame.contentWindow.navigator.userAgent;
  const fromWorker = await new Promise((resolve) => {
    const w = new Worker('/worker.js');
    w.onmessage = (e) => resolve(e.data);
    w.onerror = (e) => resolve({ error: String(e.message) });
  });
  const data = navigator.userAgentData;
  return {
    userAgent: navigator.userAgent,
    appVersion: navigator.appVersion,
    platform: navigator.platform,
    vendor: navigator.vendor,
    hasUserAgentData: 'userAgentData' in navigator,
    userAgentData: data ? {
      brands: data.brands.map((b) => `${b.brand} ${b.version}`),
      mobile: data.mobile,
      platform: data.platform,
      high: await data.getHighEntropyValues(['fullVersionList', 'platformVersion', 'uaFullVersion']),
    } : null,
    early: window.early,
    frameUserAgent,
    worker: fromWorker,
    serverTiming: (performance.getEntriesByType('navigation')[0].serverTiming ?? []).map((t) => t.name),
    headers: JSON.parse(document.getElementById('headers').textContent),
  };
}
