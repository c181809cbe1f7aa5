// How long a change takes to reach the browser in a real Chromium, with one
// site entry and with 2,000 more: from starting vesmara-cli to the first
// request that carries the new header (less the extension's wait for the
// settings to be still, lib/settle.js), and the extension's own part alone:
// from the popup's "apply now" (the message its saves send) to that first
// request, with the time of each of the browser's rule calls in it. No
// test: run it by hand inside a loopback-only network namespace, as the
// browser tests run:
//
//   VESMARA_BIN_DIR=build/bin VESMARA_EXTENSION_DIR=build/share/vesmara/extension/chromium \
//     sh tests/webextension/loopback-only.sh node bench/extension/apply-change.mjs
//
// BASELINE_EXTENSION_DIR: another build of the extension (the Chromium
// variant, the same key) measured side by side with it, browser by
// browser in turns; BASELINE_BIN_DIR: that build's programs (vesmara-cli
// and the host, with its share/vesmara beside them), else this build's. CHANGES (default 12) changes per list size and way.
// Medians throughout.

import { chromium } from 'playwright-core';
import { execFile } from 'node:child_process';
import http from 'node:http';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { builtVesmara, eventually, skipWithout, temporaryVesmara, SAFARI_IOS, CHROME_ANDROID } from '../../tests/webextension/e2e-common.mjs';

const chromiumPath = process.env.CHROMIUM || '/usr/bin/chromium';
skipWithout(chromiumPath, 'Chromium');
const { binDir, extensionDir, chromiumExtensionId } = builtVesmara();
const CHANGES = Number(process.env.CHANGES ?? 12);
const HOST = 'bench.vesmara.test';
const builds = [
  ...(process.env.BASELINE_EXTENSION_DIR
    ? [{ name: 'baseline', dir: process.env.BASELINE_EXTENSION_DIR, binDir: process.env.BASELINE_BIN_DIR || binDir }] : []),
  { name: 'this build', dir: extensionDir, binDir },
];
const ENTRIES = Array.from({ length: 2000 }, (_, i) => ({ domain: `site${i}.example`, userAgent: i % 2 ? SAFARI_IOS : CHROME_ANDROID }));
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)] ?? NaN;
const { QUIET_MS } = await import(pathToFileURL(path.join(extensionDir, 'lib', 'settle.js')).href);

const server = http.createServer((req, res) => {
  res.writeHead(200, { 'content-type': req.url.startsWith('/echo') ? 'text/plain' : 'text/html', 'cache-control': 'no-store' });
  res.end(req.url.startsWith('/echo') ? req.headers['user-agent'] ?? '' : '<!doctype html><title>probe</title>');
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const address = (pathName) => `http://${HOST}:${server.address().port}${pathName}`;

const runCli = (vesmara, args) => new Promise((resolve, reject) =>
  execFile(path.join(vesmara.binDir, 'vesmara-cli'), args, { env: vesmara.env }, (error) => (error ? reject(error) : resolve())));

// One browser: a build of the extension over a store of its own.
async function start(build, many) {
  const vesmara = { ...temporaryVesmara(build.binDir, 'vesmara-bench-change-'), binDir: build.binDir };
  const profile = path.join(vesmara.tmp, 'profile');
  vesmara.run('vesmara-extension', ['--register', '--browser', 'chromium', '--user-data-dir', profile]);
  vesmara.cli('presets', 'list');
  vesmara.cli('global', 'set', '--user-agent', 'Mozilla/5.0 (X11; Linux x86_64) Bench/1.0');
  vesmara.cli('sites', 'add', HOST, '--user-agent', SAFARI_IOS, '--viewport', 'mobile');
  if (many) vesmara.writeSiteList([...JSON.parse(vesmara.cli('sites', 'list', '--json')), ...ENTRIES]);
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath, headless: true, viewport: null, env: vesmara.env,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', `--disable-extensions-except=${build.dir}`, `--load-extension=${build.dir}`,
      `--host-resolver-rules=MAP ${HOST} 127.0.0.1, MAP * ~NOTFOUND, EXCLUDE 127.0.0.1`],
  });
  const worker = context.serviceWorkers().find((w) => w.url().startsWith('chrome-extension://')) ??
    await context.waitForEvent('serviceworker', { timeout: 30000 });
  const page = await context.newPage();
  await eventually('the settings are in force', async () => {
    await page.goto(address('/probe'));
    return (await page.evaluate(async () => (await fetch('/echo', { cache: 'no-store' })).text())) === SAFARI_IOS;
  }, 60000);
  const popup = await context.newPage();
  await popup.goto(`chrome-extension://${chromiumExtensionId}/popup/popup.html`);
  await popup.waitForSelector('body[data-ready="true"]');
  // The time of each of the browser's rule calls, as the background makes them.
  await worker.evaluate(() => {
    globalThis.benchCalls = [];
    const dnr = chrome.declarativeNetRequest;
    for (const name of ['getDynamicRules', 'updateDynamicRules', 'getSessionRules', 'updateSessionRules']) {
      const call = dnr[name].bind(dnr);
      dnr[name] = async (...args) => {
        const started = performance.now();
        try {
          return await call(...args);
        } finally {
          globalThis.benchCalls.push([name, performance.now() - started]);
        }
      };
    }
  });
  return { build, many, vesmara, context, worker, page, popup, round: 0 };
}

// The page asks all the while; resolves with the time (Date.now()) of the
// first answer that carries `wanted`.
const firstSeen = (browser, wanted) => browser.page.evaluate(async (ua) => {
  for (;;) if ((await (await fetch('/echo', { cache: 'no-store' })).text()) === ua) return Date.now();
}, wanted);
const settleAfterwards = () => new Promise((resolve) => setTimeout(resolve, QUIET_MS + 500));

// From starting the command line to the first request with the change.
async function throughCli(browser) {
  const userAgent = `Mozilla/5.0 (Linux; Android 14) Bench/cli-${browser.round++}-${Date.now()}`;
  const seen = firstSeen(browser, userAgent);
  const started = Date.now();
  await runCli(browser.vesmara, ['sites', 'edit', HOST, '--user-agent', userAgent]);
  const ms = await seen - started;
  await settleAfterwards();
  return ms;
}

// The change stored (as the app stores one), then applied at once as the
// popup's saves have it: from asking to the first request with it.
async function applyNow(browser) {
  const userAgent = `Mozilla/5.0 (Linux; Android 14) Bench/now-${browser.round++}-${Date.now()}`;
  const list = JSON.parse(browser.vesmara.cli('sites', 'list', '--json')).map((entry) =>
    (entry.domain === HOST ? { ...entry, userAgent } : entry));
  browser.vesmara.writeSiteList(list);
  await browser.worker.evaluate(() => { globalThis.benchCalls = []; });
  const seen = firstSeen(browser, userAgent);
  const started = Date.now();
  await browser.popup.evaluate(() => chrome.runtime.sendMessage({ type: 'vesmara-sync' }));
  const applied = Date.now() - started;
  const ms = await seen - started;
  const calls = await browser.worker.evaluate(() => globalThis.benchCalls);
  await settleAfterwards();
  return { ms, applied, calls };
}

const browsers = [];
for (const many of [false, true]) for (const build of builds) browsers.push(await start(build, many));
const results = new Map(browsers.map((b) => [b, { cli: [], now: [], applied: [], calls: {} }]));
for (let i = 0; i < CHANGES; i++) {
  for (const browser of browsers) {
    const result = results.get(browser);
    result.cli.push(await throughCli(browser));
    const { ms, applied, calls } = await applyNow(browser);
    result.now.push(ms);
    result.applied.push(applied);
    for (const [name, callMs] of calls) (result.calls[name] ??= []).push(callMs);
  }
}

console.log(`A change to one site entry, median of ${CHANGES} (ms):`);
console.log('list | build | command line to first request, less the wait | "apply now" to first request | "apply now" done | rule calls');
for (const browser of browsers) {
  const result = results.get(browser);
  const calls = Object.entries(result.calls).map(([name, times]) => `${name} ${median(times).toFixed(1)}`).join(', ');
  console.log([browser.many ? '1 + 2,000 sites' : '1 site', browser.build.name, (median(result.cli) - QUIET_MS).toFixed(0),
    median(result.now).toFixed(0), median(result.applied).toFixed(0), calls].join(' | '));
}
for (const browser of browsers) await browser.context.close();
server.close();
