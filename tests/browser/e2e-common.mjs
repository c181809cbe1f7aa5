// What the extension's end-to-end tests in Chromium and Firefox share: the
// user agents they set, a temporary settings store with the command line
// and the native host over it, the loopback pages that show what the
// browser sent, and what a page is asked about itself.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync } from 'node:fs';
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

// The build's programs (VESMARA_BIN_DIR) and unpacked extension
// (VESMARA_EXTENSION_DIR), as CTest passes them.
export function builtVesmara() {
  const binDir = process.env.VESMARA_BIN_DIR;
  const extensionDir = process.env.VESMARA_EXTENSION_DIR;
  assert.ok(binDir && extensionDir, 'VESMARA_BIN_DIR and VESMARA_EXTENSION_DIR must be set');
  assert.ok(existsSync(path.join(extensionDir, 'manifest.json')), `no extension at ${extensionDir}`);
  return { binDir, extensionDir };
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
    // As an older Vesmara may have left it: the list text (slashes escaped,
    // as the app writes it), with the flag that tells the extension.
    writeSiteList: (list) => sql(`db.execute("INSERT OR REPLACE INTO defaults (key, type, value) VALUES ('SiteSettings', 'string', ?)", (sys.stdin.read(),))`,
      [], JSON.stringify(list).replace(/\//g, '\\/')),
  };
}

// Pages that show what the browser sent, a worker that reports what it
// sees, and the hostile page (hostile-page.mjs). Requests may come through
// it as a proxy (absolute addresses).
export async function startPageServer() {
  const assetHeaders = new Map();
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
    const headers = JSON.stringify(req.headers).replace(/</g, '\\u003c');
    const policy = url.pathname === '/strict' ? { 'content-security-policy': "script-src 'self' 'unsafe-inline'; worker-src 'self'" } : {};
    return send('text/html', `<!doctype html><html><head>
      <script>window.early = { userAgent: navigator.userAgent };</script>
      <script src="/asset.js?id=${url.searchParams.get('id') ?? ''}"></script>
      </head><body><script type="application/json" id="headers">${headers}</script></body></html>`, policy);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const port = server.address().port;
  return { server, port, assetHeaders, at: (host, page = 'page') => `http://${host}:${port}/${page}` };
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
