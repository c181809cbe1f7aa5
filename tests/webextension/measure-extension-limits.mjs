// Measures how large a per-site list the extension carries out in a real
// Chromium, or with BROWSER=firefox in a real Firefox: run by hand (it is no
// test), inside a loopback-only network namespace like the browser tests:
//
//   VESMARA_BIN_DIR=build/bin VESMARA_EXTENSION_DIR=build/share/vesmara/extension/chromium \
//     unshare -n sh -c 'ip link set lo up; node tests/webextension/measure-extension-limits.mjs [scenario...]'
//   BROWSER=firefox VESMARA_BIN_DIR=build/bin VESMARA_EXTENSION_DIR=build/share/vesmara/extension/firefox \
//     unshare -n sh -c 'ip link set lo up; node tests/webextension/measure-extension-limits.mjs [scenario...]'
//
// Scenarios: "few" (distinct domains, four user agents), "distinct-safari"
// and "distinct-chromium" (every entry its own user agent, of a browser
// without or with client hints). For each size it writes the list into a
// private store as the app does, waits until the extension has applied it
// (or reported why not), and prints one line: entries, bytes of the stored
// list, bytes of the one reply it would take, header rules, entries
// left out, and whether the first and the last entry's page got their user
// agent.

import { chromium } from 'playwright-core';
import puppeteer from 'puppeteer-core';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { extensionIdOf } from './e2e-common.mjs';

const FIREFOX_UUID = '3c0f5a9e-6b1d-4e57-9a2c-8f4d7e1b2a60';
const firefox = process.env.BROWSER === 'firefox';
const binDir = process.env.VESMARA_BIN_DIR;
const extensionDir = process.env.VESMARA_EXTENSION_DIR;
const { key } = JSON.parse(readFileSync(path.join(extensionDir, 'manifest.json'), 'utf8'));
const EXTENSION_ID = key ? extensionIdOf(key) : null;
const SAFARI_IOS = 'Mozilla/5.0 (iPhone; CPU iPhone OS 18_5 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/18.5 Mobile/15E148 Safari/604.1';
const EDGE_WINDOWS = 'Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/144.0.0.0 Safari/537.36 Edg/144.0.3719.92';
const FIREFOX_LINUX = 'Mozilla/5.0 (X11; Linux x86_64; rv:140.0) Gecko/20100101 Firefox/140.0';
const CHROME_ANDROID = 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/145.0.0.0 Mobile Safari/537.36';

const SCENARIOS = {
  few: {
    sizes: (process.env.SIZES ?? "5000,10000,20000,40000,50000,60000,80000,120000,160000").split(",").map(Number),
    userAgent: (i) => [SAFARI_IOS, EDGE_WINDOWS, FIREFOX_LINUX, CHROME_ANDROID][i % 4],
  },
  'distinct-safari': {
    sizes: [1000, 2000, 2497, 2498, 3000, 5000],
    userAgent: (i) => SAFARI_IOS.replace('Mobile/15E148', `Mobile/15E${i}`),
  },
  'distinct-chromium': {
    sizes: [400, 499, 500, 1000, 2000],
    userAgent: (i) => EDGE_WINDOWS.replace('3719.92', `3719.${i}`),
  },
};

const tmp = mkdtempSync(path.join(os.tmpdir(), 'vesmara-limits-'));
const profile = path.join(tmp, 'profile');
const env = { ...process.env, XDG_CONFIG_HOME: path.join(tmp, 'config'), HOME: path.join(tmp, 'home') };
mkdirSync(env.HOME, { recursive: true });
const run = (program, args) => execFileSync(path.join(binDir, program), args, { env, encoding: 'utf8' });
run('vesmara-cli', ['global', 'show']); // creates the store
const store = path.join(env.XDG_CONFIG_HOME, 'group.org.vesmara.Vesmara', 'defaults.sqlite3');
// The list and, to tell when the extension has taken it, a global user
// agent of its own.
const writeSettings = (text, userAgent) => execFileSync('python3', ['-c', `import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.execute("INSERT OR REPLACE INTO defaults (key, type, value) VALUES ('SiteSettings', 'string', ?)", (sys.stdin.read(),))
db.execute("INSERT OR REPLACE INTO defaults (key, type, value) VALUES ('UserAgent', 'string', ?)", (sys.argv[2],))
db.execute("INSERT OR REPLACE INTO defaults (key, type, value) VALUES ('ShouldExtensionUpdate', 'bool', 1)")
db.commit()`, store, userAgent], { input: text, maxBuffer: 1 << 30 });

const server = http.createServer((req, res) => {
  res.writeHead(200, { 'content-type': 'text/plain', 'cache-control': 'no-store' });
  res.end(req.headers['user-agent'] ?? '');
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const port = server.address().port;

// The browser, a page to load test pages in, and evaluate(fn, arg) in the
// extension (its background in Chromium, one of its pages in Firefox).
async function launch() {
  if (firefox) {
    run('vesmara-extension', ['--register', '--browser', 'firefox']);
    const browser = await puppeteer.launch({
      browser: 'firefox', executablePath: process.env.FIREFOX || '/usr/bin/firefox-esr', headless: true, userDataDir: profile, env,
      args: ['--remote-allow-system-access'],
      extraPrefsFirefox: {
        'extensions.webextensions.uuids': JSON.stringify({ 'vesmara@vesmara.org': FIREFOX_UUID }),
        'network.proxy.type': 1, 'network.proxy.http': '127.0.0.1', 'network.proxy.http_port': port,
      },
    });
    await browser.installExtension(extensionDir);
    const own = await browser.newPage();
    await own.goto(`moz-extension://${FIREFOX_UUID}/popup/popup.html`, { timeout: 3000 }).catch(() => {});
    await own.waitForFunction(() => document.body?.dataset.ready === 'true', { timeout: 30000 });
    return { close: () => browser.close(), page: await browser.newPage(), evaluate: (fn, arg) => own.evaluate(fn, arg) };
  }
  run('vesmara-extension', ['--register', '--browser', 'chromium', '--user-data-dir', profile]);
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    env,
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update',
      `--disable-extensions-except=${extensionDir}`, `--load-extension=${extensionDir}`,
      '--host-resolver-rules=MAP *.vesmara.test 127.0.0.1, MAP * ~NOTFOUND, EXCLUDE 127.0.0.1'],
  });
  const worker = context.serviceWorkers().find((w) => w.url().startsWith('chrome-extension://')) ??
    await context.waitForEvent('serviceworker', { timeout: 30000 });
  return { close: () => context.close(), page: await context.newPage(), evaluate: (fn, arg) => worker.evaluate(fn, arg) };
}
const { close, page, evaluate } = await launch();
const status = () => evaluate(async () => (await chrome.storage.session.get('status')).status ?? {});
const userAgentOf = async (host) => {
  await page.goto(`http://${host}:${port}/`);
  return page.evaluate(() => document.body.textContent);
};

const scenarios = process.argv.slice(2).length ? process.argv.slice(2) : Object.keys(SCENARIOS);
try {
  for (const name of scenarios) {
    const { sizes, userAgent } = SCENARIOS[name];
    for (const entries of sizes) {
      const list = Array.from({ length: entries }, (_, i) => ({
        domain: `s${i}.${name}.vesmara.test`, userAgent: userAgent(i), ...(i % 2 ? { viewport: 'Mobile' } : {}),
      }));
      const plain = JSON.stringify(list);
      const stored = plain.replace(/\//g, '\\/');
      const reply = JSON.stringify({ message: { autoRefreshEnabled: 'false', siteSettings: plain } }).length;
      const sentinel = `Measure/${name}/${entries}`;
      const started = Date.now();
      writeSettings(stored, sentinel);
      // Done when the extension keeps the new settings, or has installed
      // their rules and says why it could not go on.
      let seen;
      for (;;) {
        // (Asked rarely: reading the rules back costs the extension time.)
        await new Promise((r) => setTimeout(r, 500));
        seen = await status();
        const kept = await evaluate(async (sentinel) => {
          const { pageConfigs } = await chrome.storage.local.get('pageConfigs');
          return pageConfigs?.configs?.[pageConfigs.global]?.userAgent === sentinel;
        }, sentinel);
        if (kept || Date.now() - started > 300000) break;
        if (seen.state === 'error' && await evaluate(async (sentinel) => (await chrome.declarativeNetRequest.getDynamicRules())
          .some((rule) => rule.action.requestHeaders?.some((h) => h.value === sentinel)), sentinel)) break;
      }
      const took = Date.now() - started;
      seen = await status();
      const rules = await evaluate(async () => (await chrome.declarativeNetRequest.getDynamicRules()).length);
      const usage = await evaluate(() => chrome.storage.local.getBytesInUse?.(null) ?? null);
      const first = (await userAgentOf(`s0.${name}.vesmara.test`)) === list[0].userAgent;
      const last = (await userAgentOf(`s${entries - 1}.${name}.vesmara.test`)) === list[entries - 1].userAgent;
      console.log(JSON.stringify({
        scenario: name, entries, storedBytes: stored.length, replyBytes: reply,
        rules, leftOut: seen.problemCount ?? 0, state: seen.state, error: seen.error?.slice(0, 160) ?? null,
        firstProblem: seen.problems?.[0]?.slice(0, 160) ?? null, storageBytes: usage, first, last, ms: took,
      }));
    }
  }
} finally {
  await close().catch(() => {});
  server.close();
  rmSync(tmp, { recursive: true, force: true });
}
