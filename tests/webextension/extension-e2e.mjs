// The extension in a real Chromium, end to end: settings made with
// vesmara-cli reach pages through the native host, and the popup saves
// back. Everything stays on this machine: a private profile and settings
// store in a temporary folder, pages from a loopback server, and every host
// name other than our test names made unresolvable for the browser.
//
// Environment: VESMARA_BIN_DIR (vesmara-cli, vesmara-extension),
// VESMARA_EXTENSION_DIR (the Chromium variant), optionally CHROMIUM.
// Exits 77 (skipped) only when there is no Chromium to run. At the end the
// profile's saved per-site zoom is read from the closed browser's files.

import { chromium } from 'playwright-core';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import {
  CHROME_ANDROID, EDGE_WINDOWS, FIREFOX_LINUX, SAFARI_IOS, builtVesmara, eventually, extensionWorker,
  launchChromiumWithExtension, logger, pageSelfReport, skipWithout, startPageServer, temporaryVesmara, typingReloadsOnce,
} from './e2e-common.mjs';
import { PRELOAD_LIMIT, checkHostile, checkUnvalued, probeHostile, probeUnvalued } from './hostile-page.mjs';

const chromiumPath = process.env.CHROMIUM || '/usr/bin/chromium';
skipWithout(chromiumPath, 'Chromium');
const { binDir, extensionDir, chromiumExtensionId: EXTENSION_ID } = builtVesmara();

const log = logger();

// ------------------------------------------------------------------ set-up

const vesmara = temporaryVesmara(binDir, 'vesmara-e2e-');
const { tmp, env, run, cli, setAutoRefresh, writeSiteList, refuseChanges } = vesmara;
const profile = path.join(tmp, 'profile');
const { server, port, assetHeaders, pageLoads, at } = await startPageServer();

run('vesmara-extension', ['--register', '--browser', 'chromium', '--user-data-dir', profile]);
cli('presets', 'list'); // the library publishes its presets for the extension

// `extraEnv` goes to the browser and so to the host it starts.
// The host inherits the environment and opens the test's store.
const launch = (extraEnv = {}) => launchChromiumWithExtension(chromium, {
  chromiumPath, profile, extensionDir, env: { ...env, ...extraEnv }, resolve: ['vesmara.test', '*.vesmara.test'],
});

const statusOf = (worker) => worker.evaluate(async () => (await chrome.storage.session.get('status')).status);
const userAgentSeen = async (page, host) => {
  await page.goto(at(host, 'page'));
  return JSON.parse(await page.textContent('#headers'))['user-agent'];
};

// ---------------------------------------------------------- where the host cannot watch
// A host that cannot watch the store says so, and the extension asks it
// every so often instead (here every 1.5 s rather than every 30 s).
{
  log(`launching ${chromiumPath}, the host unable to watch the store`);
  const fallback = await launch({ VESMARA_EXTENSION_WATCH: 'off' });
  try {
    const worker = await extensionWorker(fallback);
    await worker.evaluate(() => chrome.storage.local.set({ pollIntervalMs: 1500 }));
    await eventually('the extension learns the host does not watch', async () => (await statusOf(worker))?.watching === false);
    const page = await fallback.newPage();
    cli('sites', 'add', 'fallback.vesmara.test', '--user-agent', FIREFOX_LINUX);
    const savedAt = Date.now();
    await eventually('a change applies at the next question', async () => (await userAgentSeen(page, 'fallback.vesmara.test')) === FIREFOX_LINUX);
    log(`without a watch, a change applied ${Date.now() - savedAt} ms after it was saved`);
    cli('sites', 'remove', 'fallback.vesmara.test');
    await eventually('the removal applies', async () => (await userAgentSeen(page, 'fallback.vesmara.test')) !== FIREFOX_LINUX);
    await worker.evaluate(() => chrome.storage.local.remove('pollIntervalMs'));
  } finally {
    await fallback.close();
  }
}

log(`launching ${chromiumPath}`);
const context = await launch();

let failed = false;
try {
  const worker = await extensionWorker(context);
  assert.equal(new URL(worker.url()).host, EXTENSION_ID, 'the key in the manifest fixes the id');
  const extensionStatus = () => statusOf(worker);
  await eventually('the extension talks to the host', async () => (await extensionStatus())?.state === 'connected');
  await eventually('the host watches the store for it', async () => (await extensionStatus())?.watching === true);
  log('extension connected to the host, which watches the store');

  const page = await context.newPage();
  let visits = 0;

  // Loads a page and collects everything the browser shows of itself there.
  async function visit(host, pageName = 'page') {
    const id = String(++visits);
    await page.goto(`${at(host, pageName)}?id=${id}`);
    const seen = await page.evaluate(pageSelfReport);
    seen.assetHeaders = assetHeaders.get(id);
    return seen;
  }
  const widthNow = () => page.evaluate(() => window.innerWidth);
  const settledWidth = (range) => eventually(`page width in ${range}`, async () => {
    const width = await widthNow();
    return width >= range[0] && width <= range[1] ? width : 0;
  });

  // ---------------------------------------------------------- the browser alone
  const own = await visit('127.0.0.1');
  const browserUserAgent = own.headers['user-agent'];
  assert.match(browserUserAgent, /Chrome\/\d+/);
  assert.equal(own.userAgent, browserUserAgent);
  assert.match(own.headers['sec-ch-ua'], /Chromium/);
  assert.equal(await widthNow(), 1280);
  log(`the browser's own user agent: ${browserUserAgent}`);

  // ---------------------------------------------------------- a hostile page
  // A site with a setting of its own and none for all sites: every frame,
  // popup and worker its page makes shows the site's values, their requests
  // carry its user agent, and the page finds nothing of the extension. A
  // page without values finds nothing either, with that site in a frame.
  cli('sites', 'add', 'localhost', '--user-agent', EDGE_WINDOWS);
  await eventually('the hostile page has its values from the start', async () => {
    await page.goto(at('localhost', 'hostile'));
    return (await page.evaluate(() => window.early.userAgent)) === EDGE_WINDOWS;
  });
  checkHostile(await probeHostile(page), { userAgent: EDGE_WINDOWS, known: { 'service worker preload': PRELOAD_LIMIT } });
  await page.goto(at('127.0.0.1'));
  checkUnvalued(await probeUnvalued(page, `${at('localhost', 'probe-frame')}?kind=framed&want=`), EDGE_WINDOWS);
  cli('sites', 'remove', 'localhost');
  await eventually('the hostile site is gone again', async () => (await userAgentSeen(page, 'localhost')) === browserUserAgent);
  log('a hostile page found every frame and worker disguised and nothing of the extension');

  // ---------------------------------------------------------- told at once
  // The host tells the extension of a saved change: the next request
  // carries it once the settings have been still for 0.7 s, well before the
  // extension would ask again (every 30 s).
  const probe = await context.newPage();
  await probe.goto(at('quick.vesmara.test'));
  const headerNow = () => probe.evaluate(async () => (await (await fetch('/echo', { cache: 'no-store' })).json())['user-agent']);
  cli('sites', 'add', 'quick.vesmara.test', '--user-agent', EDGE_WINDOWS);
  const addedAt = Date.now();
  // Asked in a tight loop, so the time is the extension's, not the probe's.
  while ((await headerNow()) !== EDGE_WINDOWS && Date.now() - addedAt < 5000);
  const tookMs = Date.now() - addedAt;
  log(`a new site entry reached requests ${tookMs} ms after vesmara-cli saved it`);
  assert.ok(tookMs < 2000, `applied within two seconds of the save, without waiting for a poll (${tookMs} ms)`);
  cli('sites', 'remove', 'quick.vesmara.test');
  await eventually('the entry is gone again', async () => (await headerNow()) === browserUserAgent, 5000);
  await probe.close();

  // ---------------------------------------------------------- a global setting
  cli('global', 'set', '--user-agent', SAFARI_IOS, '--viewport', 'mobile');
  const changedAt = Date.now();
  let safari = await eventually('the global user agent reaches the page', async () => {
    const seen = await visit('127.0.0.1');
    return seen.headers['user-agent'] === SAFARI_IOS ? seen : null;
  });
  log(`global setting applied ${Date.now() - changedAt} ms after vesmara-cli wrote it`);
  assert.equal(safari.assetHeaders['user-agent'], SAFARI_IOS, 'requests the page makes carry it too');
  for (const headers of [safari.headers, safari.assetHeaders]) {
    assert.deepEqual(Object.keys(headers).filter((h) => h.startsWith('sec-ch-ua')), [], 'Safari sends no client hints');
  }
  assert.equal(safari.userAgent, SAFARI_IOS);
  assert.equal(safari.early.userAgent, SAFARI_IOS, 'already for the page\'s first script');
  assert.equal(safari.appVersion, SAFARI_IOS.slice('Mozilla/'.length));
  assert.equal(safari.platform, 'iPhone');
  assert.equal(safari.vendor, 'Apple Computer, Inc.');
  assert.equal(safari.hasUserAgentData, false);
  assert.equal(safari.frameUserAgent, SAFARI_IOS, 'an about:blank frame, read at once');
  assert.deepEqual(safari.worker, {
    userAgent: SAFARI_IOS, platform: 'iPhone', helper: true, location: at('127.0.0.1', 'worker.js'), hasUserAgentData: false,
  }, 'a dedicated worker sees the same, and its relative addresses still work');
  // Workers of addresses that the prelude's own address carries: each one
  // reads its own address, and a blob the page revoked fails as it would.
  const addressed = await page.evaluate(async () => {
    const source = 'postMessage({ userAgent: navigator.userAgent, location: self.location.href, hash: location.hash });';
    const blob = () => URL.createObjectURL(new Blob([source], { type: 'text/javascript' }));
    const start = (address) => new Promise((resolve) => {
      const worker = new Worker(address);
      worker.onmessage = (e) => resolve({ ...e.data, location: e.data.location === address ? 'its own' : e.data.location });
      worker.onerror = () => resolve({ error: true });
      if (address === revokedAfter) URL.revokeObjectURL(address);
    });
    const own = new URL('/worker.js?a=1&b=%26#part&more', location.href).href;
    const revokedBefore = blob();
    URL.revokeObjectURL(revokedBefore);
    const revokedAfter = blob();
    const fragment = `${blob()}#x&y`;
    return {
      own: (await start(own)).location, again: (await start(own)).location, fragment: await start(fragment),
      revokedAfter: await start(revokedAfter), revokedBefore: await start(revokedBefore),
    };
  });
  assert.deepEqual(addressed, {
    own: 'its own', again: 'its own', fragment: { userAgent: SAFARI_IOS, location: 'its own', hash: '#x&y' },
    revokedAfter: { userAgent: SAFARI_IOS, location: 'its own', hash: '' }, revokedBefore: { error: true },
  }, 'workers of addresses with queries and fragments, and of revoked blobs');
  assert.deepEqual(safari.serverTiming, [], 'the page does not see how the values came');
  const mobileWidth = await settledWidth([1, 599]);
  log(`mobile viewport: ${mobileWidth} CSS pixels`);

  // A page whose policy forbids blob: workers keeps working workers.
  const strict = await visit('127.0.0.1', 'strict');
  assert.equal(strict.userAgent, SAFARI_IOS);
  assert.ok(strict.worker.userAgent, `the strict page's worker runs: ${JSON.stringify(strict.worker)}`);

  // A page a service worker made up never passed the header rules: it gets
  // its values from the extension's storage instead, a moment later.
  await page.evaluate(async () => {
    await navigator.serviceWorker.register('/sw.js');
    await navigator.serviceWorker.ready;
  });
  await page.goto(at('127.0.0.1', 'made-up'));
  assert.equal(await page.textContent('p'), 'made by a service worker');
  await eventually('the made-up page gets the values', async () => (await page.evaluate(() => navigator.userAgent)) === SAFARI_IOS);
  assert.equal(await page.evaluate(() => navigator.platform), 'iPhone');
  await page.evaluate(async () => {
    for (const registration of await navigator.serviceWorker.getRegistrations()) await registration.unregister();
  });

  // ---------------------------------------------------------- typing in the app
  // The app stores the global user agent as it is typed, each key raising
  // the flag: an open tab reloads once, when the typing has stopped.
  const appliedAutoRefresh = (on) => eventually('the extension has the automatic-refresh choice', async () =>
    (await worker.evaluate(async () => (await chrome.storage.local.get('pageConfigs')).pageConfigs?.autoRefresh)) === on);
  setAutoRefresh(true);
  await appliedAutoRefresh(true);
  const typing = await context.newPage();
  await typingReloadsOnce({
    page: typing, address: at('typing.vesmara.test'), pageLoads, vesmara, from: SAFARI_IOS, to: EDGE_WINDOWS, log,
  });
  await typing.close();
  setAutoRefresh(false);
  await appliedAutoRefresh(false);
  cli('global', 'set', '--user-agent', SAFARI_IOS);

  // ---------------------------------------------------------- per-site entries
  cli('sites', 'add', 'http://LOCALHOST/', '--user-agent', EDGE_WINDOWS, '--viewport', 'tablet');
  cli('sites', 'add', '127.0.0.1', '--user-agent', FIREFOX_LINUX, '--viewport', 'desktop');
  cli('sites', 'add', 'vesmara.test', '--user-agent', CHROME_ANDROID);
  const edge = await eventually('the localhost entry applies', async () => {
    const seen = await visit('localhost');
    return seen.headers['user-agent'] === EDGE_WINDOWS ? seen : null;
  });
  assert.equal(edge.userAgent, EDGE_WINDOWS);
  assert.equal(edge.worker.userAgent, EDGE_WINDOWS);
  assert.equal(edge.platform, 'Win32');
  assert.match(edge.headers['sec-ch-ua'], /"Microsoft Edge";v="144"/);
  assert.match(edge.headers['sec-ch-ua'], /"Chromium";v="144"/);
  assert.equal(edge.headers['sec-ch-ua-platform'], '"Windows"');
  assert.equal(edge.headers['sec-ch-ua-mobile'], '?0');
  assert.ok(edge.userAgentData.brands.includes('Microsoft Edge 144'), edge.userAgentData.brands.join());
  assert.equal(edge.userAgentData.platform, 'Windows');
  assert.equal(edge.userAgentData.high.uaFullVersion, '144.0.3719.92');
  assert.ok(edge.userAgentData.high.fullVersionList.some((b) => b.brand === 'Microsoft Edge' && b.version === '144.0.3719.92'));
  assert.equal(edge.userAgentData.high.platformVersion, '10.0.0');
  log(`tablet viewport on localhost: ${await settledWidth([600, 1023])} CSS pixels`);

  // The three entries were added one by one: the extension may have taken
  // the first before the others were written, and takes them at its next
  // question.
  const firefox = await eventually('the 127.0.0.1 entry applies', async () => {
    const seen = await visit('127.0.0.1');
    return seen.headers['user-agent'] === FIREFOX_LINUX ? seen : null;
  });
  assert.equal(firefox.headers['user-agent'], FIREFOX_LINUX, '127.0.0.1 has its own entry');
  assert.equal(firefox.userAgent, FIREFOX_LINUX);
  assert.equal(firefox.vendor, '');
  assert.equal(firefox.hasUserAgentData, false);
  assert.ok(!('sec-ch-ua' in firefox.headers));
  log(`desktop viewport on 127.0.0.1: ${await settledWidth([1024, 100000])} CSS pixels`);

  const sub = await eventually('the vesmara.test entry applies', async () => {
    const seen = await visit('www.vesmara.test');
    return seen.headers['user-agent'] === CHROME_ANDROID ? seen : null;
  });
  assert.equal(sub.headers['user-agent'], CHROME_ANDROID, 'an entry covers the names under its domain');
  assert.equal(sub.userAgent, CHROME_ANDROID);
  assert.equal(sub.platform, 'Linux armv8l');
  // Plain http is no secure context: like the browser itself, no client hints there.
  assert.equal(sub.hasUserAgentData, false);
  assert.deepEqual(Object.keys(sub.headers).filter((h) => h.startsWith('sec-ch-ua')), []);
  assert.equal(await widthNow(), 1280, 'an entry without a viewport imposes none, whatever the global one');

  // ---------------------------------------------------------- automatic refresh
  setAutoRefresh(true);
  await appliedAutoRefresh(true);
  await visit('localhost');
  await page.evaluate(() => { window.stillHere = true; });
  cli('sites', 'edit', 'http://LOCALHOST/', '--user-agent', FIREFOX_LINUX);
  await eventually('the open localhost tab reloads by itself', async () =>
    (await page.evaluate(() => window.stillHere !== true && document.readyState === 'complete').catch(() => false)));
  assert.equal(await page.evaluate(() => navigator.userAgent), FIREFOX_LINUX);
  log('automatic refresh reloaded the changed tab');
  setAutoRefresh(false);
  await appliedAutoRefresh(false);

  // ---------------------------------------------------------- lists written straight into the store
  const listBefore = JSON.parse(cli('sites', 'list', '--json'));
  const userAgentOn = async (host) => (await visit(host)).headers['user-agent'];

  // One entry whose user agent has a line break, among good ones: that one
  // is skipped and named, every other rule stays.
  const BROKEN = 'Mozilla/5.0 Chrome/199.0\r\nX-Evil: 1';
  writeSiteList([...listBefore,
    { domain: 'good.vesmara.test', userAgent: FIREFOX_LINUX },
    { domain: 'bad.vesmara.test', userAgent: BROKEN, viewport: 'Mobile' },
    { domain: 'late.vesmara.test', userAgent: SAFARI_IOS }]);
  await eventually('the entries after the broken one apply', async () => (await userAgentOn('late.vesmara.test')) === SAFARI_IOS);
  assert.equal(await userAgentOn('good.vesmara.test'), FIREFOX_LINUX);
  const bad = await visit('bad.vesmara.test');
  assert.equal(bad.headers['user-agent'], CHROME_ANDROID, 'the skipped entry\'s site falls to the entry around it');
  assert.equal(bad.headers['x-evil'], undefined);
  assert.equal(bad.userAgent, CHROME_ANDROID);
  assert.equal(await widthNow(), 1280, 'and takes its viewport too');
  assert.equal(await userAgentOn('localhost'), FIREFOX_LINUX, 'the earlier entries stay');
  assert.equal(await userAgentOn('127.0.0.1'), FIREFOX_LINUX);
  const skipped = 'The setting for bad.vesmara.test was skipped: its user agent has a line break.';
  assert.deepEqual((await extensionStatus()).problems, [skipped]);
  const notices = await context.newPage();
  await notices.goto(`chrome-extension://${EXTENSION_ID}/popup/popup.html`);
  await notices.waitForSelector('body[data-ready="true"]');
  assert.equal(await notices.isVisible('#notices'), true);
  assert.deepEqual(await notices.locator('#notice-list li').allTextContents(), [skipped]);
  await notices.close();
  log('an entry with a line break is skipped and named; the others apply');

  // A list larger than the host may send in one reply, mostly a few user
  // agents: it comes in parts and a late entry applies.
  const many = Array.from({ length: 6000 }, (_, i) => ({
    domain: `site${i}.many.vesmara.test`,
    userAgent: [SAFARI_IOS, EDGE_WINDOWS, FIREFOX_LINUX][i % 3],
    ...(i % 2 ? { viewport: 'Tablet' } : {}),
  }));
  const large = [...listBefore, ...many];
  const replySize = JSON.stringify({ message: { siteSettings: JSON.stringify(large) } }).length;
  assert.ok(replySize > 1 << 20, `more than the browser takes in one reply: ${replySize} bytes`);
  const largeAt = Date.now();
  writeSiteList(large);
  await eventually('the last of 6000 entries applies', async () => (await userAgentOn('site5999.many.vesmara.test')) === many[5999].userAgent, 60000);
  log(`6000 entries applied ${Date.now() - largeAt} ms after they were written`);
  assert.equal(await userAgentOn('www.site2500.many.vesmara.test'), many[2500].userAgent);
  assert.equal(await userAgentOn('site2.many.vesmara.test'), many[2].userAgent);
  assert.equal(await userAgentOn('other.many.vesmara.test'), CHROME_ANDROID, 'the entry around them still applies');
  assert.equal(await userAgentOn('localhost'), FIREFOX_LINUX);
  const largeStatus = await extensionStatus();
  assert.equal(largeStatus.state, 'connected');
  assert.deepEqual(largeStatus.problems, []);
  const ruleCount = await worker.evaluate(async () => (await chrome.declarativeNetRequest.getDynamicRules()).length);
  assert.ok(ruleCount <= 20, `entries sharing a user agent share rules: ${ruleCount}`);

  // ---------------------------------------------------------- the popup: reset
  const tabId = await worker.evaluate(async () => (await chrome.tabs.query({ url: 'http://localhost/*' }))[0]?.id);
  const popup = await context.newPage();
  // With VESMARA_POPUP_SHOTS set: the popup at 1x and 2x, light and dark, as PNG files there.
  async function shootPopup(p, state) {
    const folder = process.env.VESMARA_POPUP_SHOTS;
    if (!folder) return;
    mkdirSync(folder, { recursive: true });
    for (const colorScheme of ['light', 'dark']) {
      await p.emulateMedia({ colorScheme });
      for (const scale of [1, 2]) {
        // Straight through the protocol: the page's own screenshot keeps the context's scale.
        const session = await context.newCDPSession(p);
        await session.send('Emulation.setDeviceMetricsOverride', { width: 400, height: 600, deviceScaleFactor: scale, mobile: false });
        const box = await p.locator('body').boundingBox();
        const { data } = await session.send('Page.captureScreenshot', {
          format: 'png', captureBeyondViewport: true, clip: { x: 0, y: 0, width: Math.ceil(box.width), height: Math.ceil(box.height), scale: 1 },
        });
        writeFileSync(path.join(folder, `chromium-${state}-${colorScheme}-${scale}x.png`), Buffer.from(data, 'base64'));
        await session.send('Emulation.clearDeviceMetricsOverride');
        await session.detach();
      }
    }
    await p.emulateMedia({ colorScheme: null });
  }
  const openPopup = async () => {
    await popup.goto(`chrome-extension://${EXTENSION_ID}/popup/popup.html?tab=${tabId}`);
    await popup.waitForSelector('body[data-ready="true"]');
  };
  await openPopup();
  assert.equal(await popup.textContent('#scope-name'), 'localhost uses');
  assert.equal(await popup.getAttribute('#scope-site', 'aria-checked'), 'true', 'a site with its own setting opens on it');
  assert.ok(await popup.locator('#presets li').count() > 3, 'the presets Vesmara shares are listed');
  await shootPopup(popup, 'connected');
  // The reset asks first and says what it clears; cancelled, nothing changes.
  await popup.click('#reset');
  assert.match(await popup.textContent('#reset-what'), /the user agent and layout for all sites and all [\d,]+ settings for single sites/);
  await shootPopup(popup, 'reset');
  await popup.click('#reset-cancel');
  assert.equal(await popup.isVisible('#reset-confirm'), false);
  assert.ok(JSON.parse(cli('sites', 'list', '--json')).length > 0);
  await popup.click('#reset');
  await popup.click('#reset-confirmed');
  await popup.waitForFunction(() => document.getElementById('done').textContent.includes('reset'));
  assert.match(cli('global', 'show'), /^User agent: *$/m);
  assert.equal(JSON.parse(cli('sites', 'list', '--json')).length, 0);

  const again = await visit('127.0.0.1');
  assert.equal(again.headers['user-agent'], browserUserAgent, 'the browser\'s own user agent is back');
  assert.equal(again.userAgent, browserUserAgent);
  assert.equal(again.worker.userAgent, browserUserAgent);
  assert.equal(again.headers['sec-ch-ua'], own.headers['sec-ch-ua']);
  assert.equal(await widthNow(), 1280, 'and the tab\'s own zoom');
  const localAgain = await visit('localhost');
  assert.equal(localAgain.userAgent, browserUserAgent);
  log('reset from the popup: the browser presents itself again');

  // ---------------------------------------------------------- the popup: save
  assert.equal(await popup.getAttribute('#scope-global', 'aria-checked'), 'true', 'nothing for this site now');
  const row = popup.locator('#presets li', { hasText: 'Safari (macOS)' }).first();
  const presetUserAgent = await row.locator('.preset').getAttribute('title');
  await row.locator('.preset').click();
  await popup.waitForFunction(() => document.getElementById('done').textContent.includes('All sites now use'));
  const shown = cli('global', 'show');
  assert.ok(shown.includes(`User agent: ${presetUserAgent}`), shown);
  assert.match(shown, /^Viewport: Desktop$/m);
  assert.equal(await row.locator('.preset').getAttribute('aria-current'), 'true', 'the preset in use is marked');
  assert.equal(await popup.locator('.preset[aria-current="true"]').count(), 1);

  const androidRow = popup.locator('#presets li', { hasText: 'Chrome' }).first();
  const androidName = await androidRow.getAttribute('data-name');
  await popup.click('#scope-site');
  await androidRow.locator('.preset').click();
  await popup.waitForFunction(() => document.getElementById('done').textContent.includes('localhost now uses'));
  const sites = JSON.parse(cli('sites', 'list', '--json'));
  assert.equal(sites.length, 1);
  assert.equal(sites[0].domain, 'localhost');
  const saved = await visit('localhost');
  assert.equal(saved.headers['user-agent'], sites[0].userAgent, 'what the popup saved applies at once');
  log(`saved from the popup: all sites "Safari (macOS)", localhost "${androidName}"`);

  // ---------------------------------------------------------- the popup: a save the store refuses
  // The popup says what failed and that nothing changed, never that the
  // preset is in use; the store keeps what it had.
  refuseChanges(true);
  const globalBefore = cli('global', 'show');
  await popup.click('#scope-global');
  await popup.locator('#presets li', { hasText: 'Safari (iOS)' }).first().locator('.preset').click();
  await popup.waitForFunction(() => !document.getElementById('problem').hidden && !document.querySelector('main button:disabled'));
  assert.equal(await popup.textContent('#problem-text'),
    'The settings could not be saved: this store takes no changes. Nothing was changed: the settings are as they were before.');
  assert.equal(await popup.textContent('#done'), '');
  assert.equal(cli('global', 'show'), globalBefore);
  assert.equal(await row.locator('.preset').getAttribute('aria-current'), 'true', 'the preset in use is still the one marked');
  refuseChanges(false);
  log('a save the store refused is reported in the popup, and nothing changed');

  // ---------------------------------------------------------- zoom left behind
  // The viewport classes zoom the tab alone. The site's own saved zoom, the
  // one every new tab of the site starts with and the profile keeps, never
  // changes, and a tab whose viewport goes back to default is as it was:
  // the site's zoom, in the browser's own per-site mode. One site starts at
  // the browser's 100 %, one at 125 % the user chose before Vesmara.
  const tabIdOf = (p) => worker.evaluate(async (url) => (await chrome.tabs.query({})).find((t) => t.url === url)?.id, p.url());
  const zoomState = (id) => worker.evaluate(async (id) =>
    ({ zoom: await chrome.tabs.getZoom(id), scope: (await chrome.tabs.getZoomSettings(id)).scope }), id);
  let freshTabs = 0;
  // What a new tab of the site gets: the site's saved zoom and the width it gives.
  async function siteZoom(host) {
    const fresh = await context.newPage();
    await fresh.goto(`${at(host, 'fresh')}?n=${++freshTabs}`);
    const seen = { zoom: (await zoomState(await tabIdOf(fresh))).zoom, width: await fresh.evaluate(() => window.innerWidth) };
    await fresh.close();
    return seen;
  }
  const appliedViewport = (host, viewport) => eventually(`the extension has ${viewport} for ${host}`, async () => {
    const kept = await worker.evaluate(async () => (await chrome.storage.local.get('pageConfigs')).pageConfigs);
    const entry = kept?.sites.find((site) => site.domain === host);
    return entry && (entry.viewport ?? 'default').toLowerCase() === viewport;
  });

  const zoomTab = await context.newPage();
  const zoomCases = [
    { host: 'plain.vesmara.test', steps: ['mobile', 'default'] },
    { host: 'twice.vesmara.test', steps: ['mobile', 'desktop', 'default'] },
    { host: 'zoomed.vesmara.test', userZoom: 1.25, steps: ['mobile', 'desktop', 'tablet', 'mobile', 'default'] },
  ];
  for (const { host, userZoom = 1, steps } of zoomCases) {
    cli('sites', 'add', host, '--user-agent', FIREFOX_LINUX);
    await appliedViewport(host, 'default');
    await zoomTab.goto(at(host));
    const id = await tabIdOf(zoomTab);
    // As the user's own zoom keys would: saved for the site.
    if (userZoom !== 1) await worker.evaluate(([id, zoom]) => chrome.tabs.setZoom(id, zoom), [id, userZoom]);
    const own = { zoom: userZoom, width: Math.round(1280 / userZoom) };
    assert.deepEqual(await siteZoom(host), own, `${host} before Vesmara zooms it`);

    const widths = { mobile: [1, 599], tablet: [600, 1023], desktop: [own.width, own.width], default: [own.width, own.width] };
    for (const viewport of steps) {
      const what = `${host} ${steps.slice(0, steps.indexOf(viewport) + 1).join(' → ')}`;
      cli('sites', 'edit', host, '--viewport', viewport);
      await appliedViewport(host, viewport);
      // Desktop needs no zoom here: the tab is back at the site's own, too.
      const released = viewport === 'desktop' || viewport === 'default';
      const [low, high] = widths[viewport];
      let seen;
      await eventually(`${what}: the tab ${low}-${high} CSS pixels wide`, async () => {
        seen = { width: await zoomTab.evaluate(() => window.innerWidth), ...await zoomState(id) };
        return seen.width >= low && seen.width <= high && (!released || (seen.scope === 'per-origin' && Math.abs(seen.zoom - own.zoom) < 0.001));
      }).catch((error) => { throw new Error(`${error.message}, at ${JSON.stringify(seen)}`); });
      if (released) {
        assert.deepEqual(await siteZoom(host), own, `${what}: the site keeps its own zoom`);
        await zoomTab.reload();
        assert.equal(await zoomTab.evaluate(() => window.innerWidth), own.width, `${what}: and so does the tab's next page`);
      }
    }
    log(`zoom on ${host} (${userZoom * 100} %): ${steps.join(' → ')} left the site's zoom as it was`);
  }

  assert.equal((await extensionStatus()).zoomError, null, 'no zoom call failed');
  // Left at mobile for the extension to be turned off below.
  cli('sites', 'add', 'off.vesmara.test', '--user-agent', FIREFOX_LINUX, '--viewport', 'mobile');
  await appliedViewport('off.vesmara.test', 'mobile');
  await zoomTab.goto(at('off.vesmara.test'));
  await eventually('off.vesmara.test mobile', async () => (await zoomTab.evaluate(() => window.innerWidth)) < 600);

  // ---------------------------------------------------------- the popup: a host of another build
  // A host that answers as one of another version does: the popup says so,
  // with the version the extension sent, and shows nothing else.
  const hostManifest = path.join(profile, 'NativeMessagingHosts', 'org.vesmara.vesmara.json');
  const registered = readFileSync(hostManifest, 'utf8');
  const otherBuild = path.join(tmp, 'other-build-host.mjs');
  writeFileSync(otherBuild, `#!${process.execPath}
let input = Buffer.alloc(0);
process.stdin.on('data', (chunk) => {
  input = Buffer.concat([input, chunk]);
  while (input.length >= 4 && input.length >= 4 + input.readUInt32LE(0)) {
    const message = JSON.parse(input.subarray(4, 4 + input.readUInt32LE(0)).toString());
    input = input.subarray(4 + input.readUInt32LE(0));
    const reply = Buffer.from(JSON.stringify({ message: {
      error: 'Vesmara and its browser extension are from different versions: the extension is ' + message.version +
        ', Vesmara is 9.9.9', vesmaraVersion: '9.9.9' } }));
    const header = Buffer.alloc(4);
    header.writeUInt32LE(reply.length);
    process.stdout.write(Buffer.concat([header, reply]));
  }
});
`, { mode: 0o755 });
  writeFileSync(hostManifest, JSON.stringify({ ...JSON.parse(registered), path: otherBuild }));
  await openPopup();
  const version = await popup.evaluate(() => chrome.runtime.getManifest().version);
  assert.equal(await popup.textContent('#problem-text'),
    `Vesmara and its browser extension are from different versions: the extension is ${version}, Vesmara is 9.9.9. ` +
    'Restart the browser, so that it loads the extension installed with Vesmara; where the extension was loaded by hand, ' +
    'load the one of the same build again. Nothing was changed: the settings are as they were before.');
  assert.equal(await popup.textContent('#connection'), 'Vesmara is of another version');
  assert.equal(await popup.isVisible('#main'), false, 'the error alone');
  assert.equal(await popup.isVisible('#command-row'), false, 'no command to run');
  writeFileSync(hostManifest, registered);
  log(`a host of another build is reported in the popup (the extension sent ${version})`);

  // ---------------------------------------------------------- the popup: no host
  run('vesmara-extension', ['--unregister', '--user-data-dir', profile]);
  await openPopup();
  assert.equal(await popup.isVisible('#problem'), true);
  assert.match(await popup.textContent('#problem-text'), /not set up for this browser.*--register/);
  assert.match(await popup.textContent('#problem-detail'), /native messaging host not found/i);
  assert.equal(await popup.textContent('#command'), 'vesmara-extension --register');
  assert.equal(await popup.isVisible('#main'), false, 'the error alone');
  await shootPopup(popup, 'no-host');
  log('an unregistered host is reported in the popup');

  // ---------------------------------------------------------- turned off
  // Turned off, the extension runs nothing more: the open tab keeps its zoom
  // until its next page, which the browser starts at the site's zoom, and
  // that was never changed.
  const offWidths = async () => {
    const fresh = await context.newPage();
    await fresh.goto(`${at('off.vesmara.test', 'fresh')}?n=${++freshTabs}`);
    const widths = { freshTab: await fresh.evaluate(() => window.innerWidth) };
    await fresh.close();
    await zoomTab.reload();
    widths.reloaded = await zoomTab.evaluate(() => window.innerWidth);
    return widths;
  };
  const admin = await context.newPage();
  await admin.goto('chrome://extensions');
  const setEnabled = (on) => admin.evaluate(([id, on]) => new Promise((resolve) => chrome.management.setEnabled(id, on, resolve)), [EXTENSION_ID, on]);
  await setEnabled(false);
  assert.deepEqual(await offWidths(), { freshTab: 1280, reloaded: 1280 }, 'disabled: the site is as wide as ever');
  // Removed the way the extension removes itself (chrome.management.uninstall
  // from chrome://extensions does not finish in headless Chromium).
  await setEnabled(true);
  await zoomTab.goto(at('off.vesmara.test'));
  await eventually('enabled again: off.vesmara.test mobile', async () => (await zoomTab.evaluate(() => window.innerWidth)) < 600);
  const ownPage = await context.newPage(); // disabling closed the extension's pages
  await ownPage.goto(`chrome-extension://${EXTENSION_ID}/popup/popup.html`);
  // The removal closes the page, often before the call returns.
  await ownPage.evaluate(() => { chrome.management.uninstallSelf({ showConfirmDialog: false }); })
    .catch((error) => assert.match(error.message, /closed/));
  await eventually('the extension is removed', async () =>
    !(await admin.evaluate(() => new Promise((resolve) => chrome.management.getAll(resolve)))).some((e) => e.name === 'Vesmara'));
  assert.deepEqual(await offWidths(), { freshTab: 1280, reloaded: 1280 }, 'removed: the site is as wide as ever');
  log('turned off and removed: nothing of the viewport stays');
} catch (error) {
  failed = true;
  console.error(error);
} finally {
  await context.close().catch(() => {});
  server.close();
}
// The profile as the browser left it on closing: the zoom it saves per site
// holds the user's own 125 % and nothing else; no zoom of Vesmara's.
try {
  if (!failed) {
    const preferences = JSON.parse(readFileSync(path.join(profile, 'Default', 'Preferences'), 'utf8'));
    const saved = {};
    for (const partition of Object.values(preferences.partition?.per_host_zoom_levels ?? {}))
      for (const [host, entry] of Object.entries(partition)) saved[host] = Math.round(entry.zoom_level * 1000) / 1000;
    assert.deepEqual(saved, { 'zoomed.vesmara.test': Math.round(Math.log(1.25) / Math.log(1.2) * 1000) / 1000 },
      'the per-site zoom the profile keeps');
    log('the profile keeps no zoom of Vesmara\'s');
  }
} catch (error) {
  failed = true;
  console.error(error);
} finally {
  rmSync(tmp, { recursive: true, force: true });
}
log(failed ? 'FAILED' : 'passed');
process.exit(failed ? 1 : 0);
