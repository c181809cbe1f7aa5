// How long a very large per-site list takes to reach the extension in a real
// Chromium: the list read from the native host part by part, each part on a
// host process of its own (sendOnce, as the popup once asked), and every
// part on one connection (one host process for them all, as the popup and
// the background ask). Run by hand, it is no test, inside a loopback-only
// network namespace like the browser tests:
//
//   VESMARA_BIN_DIR=build/bin VESMARA_EXTENSION_DIR=build/share/vesmara/extension/chromium \
//     sh tests/webextension/loopback-only.sh node bench/extension/big-list.mjs [entries...]
//
// Default: 500,000 entries. ROUNDS (default 3) readings each way; the one-
// process-per-part way only once for lists of more than 100,000 entries
// (ONE_SHOT_ROUNDS overrides); IN_FLIGHT parts asked at once on the one
// connection (default: as the extension asks). ENTRIES=long: each entry a
// real browser's user agent (about 180 bytes an entry, not 80). Prints one
// line per reading and the medians.

import { chromium } from 'playwright-core';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const EXTENSION_ID = 'ljkijgoacblpapnmejdfcccopakijkoi';
const binDir = process.env.VESMARA_BIN_DIR;
const extensionDir = process.env.VESMARA_EXTENSION_DIR;
if (!binDir || !extensionDir) {
  console.error('VESMARA_BIN_DIR and VESMARA_EXTENSION_DIR must be set');
  process.exit(2);
}
const USER_AGENTS = [
  'Mozilla/5.0 (iPhone; CPU iPhone OS 18_5 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/18.5 Mobile/15E148 Safari/604.1',
  'Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/144.0.0.0 Safari/537.36 Edg/144.0.3719.92',
  'Mozilla/5.0 (X11; Linux x86_64; rv:140.0) Gecko/20100101 Firefox/140.0',
];
const sizes = process.argv.slice(2).length ? process.argv.slice(2).map(Number) : [500000];
const rounds = Number(process.env.ROUNDS ?? 3);

const tmp = mkdtempSync(path.join(os.tmpdir(), 'vesmara-big-list-'));
const profile = path.join(tmp, 'profile');
const env = { ...process.env, XDG_CONFIG_HOME: path.join(tmp, 'config'), HOME: path.join(tmp, 'home') };
mkdirSync(env.HOME, { recursive: true });
const run = (program, args) => execFileSync(path.join(binDir, program), args, { env, encoding: 'utf8' });
run('vesmara-cli', ['global', 'show']); // makes the store
const store = path.join(env.XDG_CONFIG_HOME, 'group.org.vesmara.Vesmara', 'defaults.sqlite3');
// As the app writes it: slashes escaped; the flag tells the extension.
const shortEntries = process.env.ENTRIES !== 'long';
const writeList = (entries) => execFileSync('python3', ['-c', `import json, sys, sqlite3
n = int(sys.argv[2])
agents = json.loads(sys.argv[3])
entries = []
for i in range(n):
    if sys.argv[4] == "short":
        entry = {"domain": "site%d.example" % i, "userAgent": "Mozilla/5.0 (Agent %d) Safari/604.1" % (i % 7)}
    else:
        entry = {"domain": "site%d.many.vesmara.test" % i, "userAgent": agents[i % 3]}
        if i % 2: entry["viewport"] = "Tablet"
    entries.append(entry)
text = json.dumps(entries, separators=(",", ":")).replace("/", "\\\\/")
db = sqlite3.connect(sys.argv[1])
db.execute("INSERT OR REPLACE INTO defaults (key, type, value) VALUES ('SiteSettings', 'string', ?)", (text,))
db.execute("INSERT OR REPLACE INTO defaults (key, type, value) VALUES ('ShouldExtensionUpdate', 'bool', 1)")
db.commit()
print(len(text))`, store, String(entries), JSON.stringify(USER_AGENTS), shortEntries ? 'short' : 'long'], { encoding: 'utf8' }).trim();

run('vesmara-extension', ['--register', '--browser', 'chromium', '--user-data-dir', profile]);
const context = await chromium.launchPersistentContext(profile, {
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: true,
  env,
  args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update',
    `--disable-extensions-except=${extensionDir}`, `--load-extension=${extensionDir}`],
});

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
try {
  const worker = context.serviceWorkers().find((w) => w.url().startsWith('chrome-extension://')) ??
    await context.waitForEvent('serviceworker', { timeout: 30000 });
  const page = await context.newPage();
  await page.goto(`chrome-extension://${EXTENSION_ID}/popup/popup.html`);
  await page.waitForSelector('body[data-ready="true"]', { timeout: 120000 });
  // One reading: the time until the whole list is in the page, joined.
  const inFlight = process.env.IN_FLIGHT ? Number(process.env.IN_FLIGHT) : null;
  const reading = (way) => page.evaluate(async ([way, inFlight]) => {
    const { HostConnection, ONE_CONNECTION, requestSettings, sendOnce } = await import('../lib/host.js');
    const connection = new HostConnection(chrome.runtime);
    let parts = 0;
    let firstMs = 0;
    const request = async (message) => {
      if (message.function === 'getSettingsPart') parts++;
      const reply = await (way === 'one-shot' ? sendOnce(chrome.runtime, message) : connection.request(message));
      if (message.function === 'getSettings') firstMs = performance.now() - started;
      return reply;
    };
    const started = performance.now();
    const settings = await requestSettings(request, way === 'one-shot' ? {} : inFlight ? { inFlight } : ONE_CONNECTION);
    const ms = performance.now() - started;
    connection.close();
    return { ms, firstMs, parts, length: settings.siteSettings?.length ?? 0 };
  }, [way, inFlight]);
  for (const entries of sizes) {
    const bytes = writeList(entries);
    // The background reads the new list too: let it finish first.
    const since = Date.now();
    for (;;) {
      const status = await worker.evaluate(async () => (await chrome.storage.session.get('status')).status);
      if (status?.lastSync > since && status.state === 'connected') break;
      if (Date.now() - since > 300000) throw new Error('the background did not take the list');
      await new Promise((r) => setTimeout(r, 500));
    }
    const results = {};
    for (const way of ['one-shot', 'one-connection']) {
      const count = way === 'one-shot' ? Number(process.env.ONE_SHOT_ROUNDS ?? (entries > 100000 ? 1 : rounds)) : rounds;
      results[way] = [];
      for (let round = 0; round < count; round++) {
        const { ms, firstMs, parts, length } = await reading(way);
        results[way].push(ms);
        console.log(JSON.stringify({
          entries, storedBytes: Number(bytes), way, parts, joinedBytes: length, ms: Math.round(ms), firstReplyMs: Math.round(firstMs),
        }));
      }
    }
    const said = { 'one-shot': 'one host process per part', 'one-connection': 'one connection for all parts' };
    console.log(`${entries} entries (${(Number(bytes) / 1e6).toFixed(1)} MB): ` + Object.entries(results)
      .filter(([, times]) => times.length).map(([way, times]) => `${said[way]} ${Math.round(median(times))} ms`).join(', ') +
      ' (medians)');
  }
} finally {
  await context.close().catch(() => {});
  rmSync(tmp, { recursive: true, force: true });
}
