// A tab's own identity ("This tab only") and a site that keeps the
// browser's own, in a real Chromium: two tabs on one site, one of them set
// to a phone from the popup, each shows what it should in its header,
// navigator and width; the tab's setting follows it to other sites and goes
// with it when it closes; a site entry that says "the browser's own" keeps
// the browser as it is with a global setting in force. Loopback only, as
// extension-e2e.mjs.
//
// Environment: VESMARA_BIN_DIR, VESMARA_EXTENSION_DIR (the Chromium
// variant), optionally CHROMIUM and VESMARA_POPUP_SHOTS (a folder for the
// popup's pictures). Exits 77 only when there is no Chromium to run.

import { chromium } from 'playwright-core';
import assert from 'node:assert/strict';
import { mkdirSync, rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import {
  EDGE_WINDOWS, builtVesmara, eventually, extensionWorker, launchChromiumWithExtension, logger, pageSelfReport,
  skipWithout, startPageServer, temporaryVesmara,
} from './e2e-common.mjs';

const chromiumPath = process.env.CHROMIUM || '/usr/bin/chromium';
skipWithout(chromiumPath, 'Chromium');
const { binDir, extensionDir, chromiumExtensionId: EXTENSION_ID } = builtVesmara();
const log = logger();

const vesmara = temporaryVesmara(binDir, 'vesmara-tabs-e2e-');
const { tmp, env, run, cli } = vesmara;
const profile = path.join(tmp, 'profile');
const { server, at, assetHeaders } = await startPageServer();
run('vesmara-extension', ['--register', '--browser', 'chromium', '--user-data-dir', profile]);
cli('presets', 'list'); // the library publishes its presets for the extension

const context = await launchChromiumWithExtension(chromium, {
  chromiumPath, profile, extensionDir, env,
  resolve: ['vesmara.test', '*.vesmara.test'],
});

let failed = false;
try {
  const worker = await extensionWorker(context);
  await eventually('the extension talks to the host', async () =>
    (await worker.evaluate(async () => (await chrome.storage.session.get('status')).status))?.state === 'connected');

  const first = await context.newPage();
  const second = await context.newPage();
  let visits = 0;
  const visit = async (page, host) => {
    const id = String(++visits);
    await page.goto(`${at(host, 'page')}?id=${id}`);
    const seen = await page.evaluate(pageSelfReport);
    seen.assetHeaders = assetHeaders.get(id);
    return seen;
  };
  const widthOf = (page) => page.evaluate(() => window.innerWidth);
  const tabIdOf = (page) => page.evaluate(() => location.href).then((url) =>
    worker.evaluate(async (address) => (await chrome.tabs.query({})).find((tab) => tab.url === address)?.id, url));

  const own = await visit(first, 'localhost');
  const browserUserAgent = own.headers['user-agent'];

  // The global setting, in force on both tabs.
  cli('global', 'set', '--user-agent', EDGE_WINDOWS, '--viewport', 'desktop');
  await eventually('the global setting applies', async () => (await visit(first, 'localhost')).headers['user-agent'] === EDGE_WINDOWS);
  await visit(second, 'localhost');
  const firstTab = await tabIdOf(first);
  const secondTab = await tabIdOf(second);
  assert.ok(firstTab > 0 && secondTab > 0 && firstTab !== secondTab);

  // ------------------------------------------------------------ "This tab" from the popup
  const popup = await context.newPage();
  const openPopup = async (tabId) => {
    await popup.goto(`chrome-extension://${EXTENSION_ID}/popup/popup.html?tab=${tabId}`);
    await popup.waitForSelector('body[data-ready="true"]');
  };
  await openPopup(firstTab);
  assert.deepEqual(await popup.locator('.scope button:not([hidden])').evaluateAll((buttons) => buttons.map((b) => b.dataset.scope)),
    ['global', 'site', 'tab']);
  assert.equal(await popup.getAttribute('[data-scope="global"]', 'aria-checked'), 'true');
  await popup.click('[data-scope="tab"]');
  assert.equal(await popup.textContent('#scope-name'), 'This tab uses');
  assert.match(await popup.textContent('#in-use-note'), /the tab has no setting of its own/);
  const phone = popup.locator('#presets li[data-name="Safari (iOS)"] .preset');
  const phoneUserAgent = await phone.getAttribute('title');
  assert.match(phoneUserAgent, /iPhone/);
  await phone.click();
  await popup.waitForFunction(() => document.getElementById('done').textContent.includes('This tab now uses'));
  assert.equal(await popup.getAttribute('#presets li[data-name="Safari (iOS)"] .preset', 'aria-current'), 'true');
  await shootPopup(popup, 'tab');

  // The badge marks the tab as of its own, and only that one: the other
  // shows the global setting's mark.
  const badge = (tabId) => worker.evaluate((id) => chrome.action.getBadgeText({ tabId: id }), tabId);
  assert.equal(await badge(firstTab), 'TAB');
  assert.equal(await badge(secondTab), 'WIN');

  const phoneSeen = await visit(first, 'localhost');
  assert.equal(phoneSeen.headers['user-agent'], phoneUserAgent, 'the tab\'s header is the phone\'s');
  assert.equal(phoneSeen.assetHeaders['user-agent'], phoneUserAgent, 'and the requests its page makes');
  assert.equal(phoneSeen.userAgent, phoneUserAgent, 'and its navigator');
  assert.equal(phoneSeen.early.userAgent, phoneUserAgent, 'already for the page\'s first script');
  assert.equal(phoneSeen.platform, 'iPhone');
  assert.equal(phoneSeen.worker.userAgent, phoneUserAgent, 'and its workers\'');
  assert.equal(phoneSeen.frameUserAgent, phoneUserAgent, 'and its frames\'');
  assert.deepEqual(Object.keys(phoneSeen.headers).filter((h) => h.startsWith('sec-ch-ua')), [], 'a phone\'s Safari sends no client hints');
  // A frame of no origin of its own gets the tab's values too (a moment
  // after it starts, as for a site entry).
  const sandboxed = () => first.evaluate(() => new Promise((resolve) => {
    const frame = document.createElement('iframe');
    frame.sandbox = 'allow-scripts';
    frame.srcdoc = '<script>setTimeout(() => parent.postMessage(navigator.userAgent, "*"), 300)</' + 'script>';
    addEventListener('message', (event) => resolve(event.data), { once: true });
    document.body.append(frame);
  }));
  assert.equal(await sandboxed(), phoneUserAgent, 'a sandboxed frame of the tab');
  const phoneWidth = await eventually('the tab is a phone\'s width', async () => {
    const width = await widthOf(first);
    return width < 600 ? width : 0;
  });
  log(`this tab: the phone's user agent, ${phoneWidth} CSS pixels wide`);

  const other = await visit(second, 'localhost');
  assert.equal(other.headers['user-agent'], EDGE_WINDOWS, 'the other tab on the same site keeps the global setting');
  assert.equal(other.userAgent, EDGE_WINDOWS);
  assert.equal(other.worker.userAgent, EDGE_WINDOWS);
  assert.equal(await widthOf(second), 1280);

  // Whatever the site: another host in the same tab, and an entry for the
  // site, give way to the tab's own setting.
  cli('sites', 'add', 'vesmara.test', '--user-agent', EDGE_WINDOWS);
  await eventually('the entry applies in the other tab', async () => (await visit(second, 'www.vesmara.test')).headers['user-agent'] === EDGE_WINDOWS);
  const elsewhere = await visit(first, 'www.vesmara.test');
  assert.equal(elsewhere.headers['user-agent'], phoneUserAgent, 'a site entry gives way to the tab\'s own setting');
  assert.equal(elsewhere.userAgent, phoneUserAgent);
  assert.equal(await badge(firstTab), 'TAB', 'the badge stays with the tab from page to page');
  await openPopup(firstTab);
  assert.equal(await popup.getAttribute('[data-scope="tab"]', 'aria-checked'), 'true', 'the popup opens on the tab\'s own setting');
  await shootPopup(popup, 'tab-reopened');
  cli('sites', 'remove', 'vesmara.test');

  // ------------------------------------------------------------ the tab closes
  const kept = () => worker.evaluate(async () => ({
    settings: (await chrome.storage.session.get('tabSettings')).tabSettings ?? {},
    tabs: (await chrome.declarativeNetRequest.getSessionRules()).flatMap((rule) => rule.condition.tabIds ?? []),
  }));
  assert.ok(String(firstTab) in (await kept()).settings);
  assert.ok((await kept()).tabs.includes(firstTab));
  await first.close();
  await eventually('the closed tab is forgotten', async () => {
    const { settings, tabs } = await kept();
    return !(String(firstTab) in settings) && !tabs.includes(firstTab);
  });
  const after = await visit(second, 'localhost');
  assert.equal(after.headers['user-agent'], EDGE_WINDOWS, 'the other tab is as it was');
  log('two tabs on one site: the phone in one, the global setting in the other; the closed tab is forgotten');

  // ------------------------------------------------------------ "the browser's own" on a site
  cli('sites', 'add', 'localhost', '--own');
  const exempt = await eventually('the exception applies', async () => {
    const seen = await visit(second, 'localhost');
    return seen.headers['user-agent'] === browserUserAgent ? seen : null;
  });
  assert.equal(exempt.userAgent, browserUserAgent, 'the browser\'s own navigator');
  assert.equal(exempt.early.userAgent, browserUserAgent);
  assert.equal(exempt.worker.userAgent, browserUserAgent);
  assert.equal(exempt.headers['sec-ch-ua'], own.headers['sec-ch-ua'], 'and client hints');
  assert.deepEqual(exempt.serverTiming, [], 'and nothing of ours on the page');
  assert.equal(await widthOf(second), 1280);
  assert.equal((await visit(second, '127.0.0.1')).headers['user-agent'], EDGE_WINDOWS, 'the global setting applies elsewhere');
  await second.goto(at('localhost', 'page'));
  await openPopup(secondTab);
  assert.equal(await popup.getAttribute('[data-scope="site"]', 'aria-checked'), 'true');
  assert.equal(await popup.textContent('#in-use-name'), 'the browser as it is (not changed)');
  assert.equal(await popup.isVisible('#own-site'), false);
  await shootPopup(popup, 'site-own');
  log('a site that keeps the browser\'s own identity shows it, with a global setting in force');
} catch (error) {
  failed = true;
  console.error(error);
} finally {
  await context.close().catch(() => {});
  server.close();
  rmSync(tmp, { recursive: true, force: true });
}
log(failed ? 'FAILED' : 'passed');
process.exit(failed ? 1 : 0);

// With VESMARA_POPUP_SHOTS set: the popup as a PNG there, light and dark.
async function shootPopup(p, state) {
  const folder = process.env.VESMARA_POPUP_SHOTS;
  if (!folder) return;
  mkdirSync(folder, { recursive: true });
  for (const colorScheme of ['light', 'dark']) {
    await p.emulateMedia({ colorScheme });
    const session = await context.newCDPSession(p);
    await session.send('Emulation.setDeviceMetricsOverride', { width: 400, height: 600, deviceScaleFactor: 1, mobile: false });
    const box = await p.locator('body').boundingBox();
    const { data } = await session.send('Page.captureScreenshot', {
      format: 'png', captureBeyondViewport: true, clip: { x: 0, y: 0, width: Math.ceil(box.width), height: Math.ceil(box.height), scale: 1 },
    });
    writeFileSync(path.join(folder, `chromium-${state}-${colorScheme}.png`), Buffer.from(data, 'base64'));
    await session.send('Emulation.clearDeviceMetricsOverride');
    await session.detach();
  }
  await p.emulateMedia({ colorScheme: null });
}
