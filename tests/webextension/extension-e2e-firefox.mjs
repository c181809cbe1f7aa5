// The extension in a real Firefox (Debian's firefox-esr), end to end, over
// WebDriver BiDi: settings made with vesmara-cli reach pages through the
// native host registered under the test's own HOME, and the popup saves
// back. Everything stays on this machine: a private profile and store in a
// temporary folder, pages from a loopback server, which is also the
// browser's proxy for every other name.
//
// Environment: VESMARA_BIN_DIR, VESMARA_EXTENSION_DIR (the Firefox
// variant), VESMARA_FIREFOX_XPI (its package, which is what is installed;
// the folder when unset), optionally FIREFOX. Exits 77 (skipped) only when there is no
// Firefox to run. At the end the site zoom levels the profile keeps are read
// from the closed browser's files.

import puppeteer from 'puppeteer-core';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, rmSync } from 'node:fs';
import path from 'node:path';
import {
  CHROME_ANDROID, EDGE_WINDOWS, FIREFOX_ADDON_ID, FIREFOX_LINUX, SAFARI_IOS, builtVesmara, eventually,
  extensionPage, launchFirefoxWithExtension, logger, openExtensionPage, pageSelfReport, skipWithout,
  startPageServer, temporaryVesmara, typingReloadsOnce,
} from './e2e-common.mjs';
import { PRELOAD_LIMIT, checkHostile, checkUnvalued, probeHostile, probeUnvalued } from './hostile-page.mjs';

const firefoxPath = process.env.FIREFOX || '/usr/bin/firefox-esr';
skipWithout(firefoxPath, 'Firefox');
const { binDir, extensionDir } = builtVesmara();
const xpi = process.env.VESMARA_FIREFOX_XPI;

const log = logger();
const scheme = process.env.VESMARA_POPUP_SCHEME === 'dark' ? 'dark' : 'light';
const vesmara = temporaryVesmara(binDir, 'vesmara-e2e-firefox-');
const { tmp, env, run, cli, setAutoRefresh, writeSiteList } = vesmara;
const profile = path.join(tmp, 'profile');
const { server, port, assetHeaders, pageLoads, at } = await startPageServer();

run('vesmara-extension', ['--register', '--browser', 'firefox']);
cli('presets', 'list'); // the library publishes its presets for the extension

log(`launching ${firefoxPath}`);
const browser = await launchFirefoxWithExtension(puppeteer, {
  firefoxPath, profile, env, port,
  prefs: {
    // The hostile page opens windows without a click.
    'dom.disable_open_during_load': false,
    // 0: dark, 1: light.
    'layout.css.prefers-color-scheme.content-override': scheme === 'dark' ? 0 : 1,
  },
});

let failed = false;
try {
  const installed = await browser.installExtension(xpi || extensionDir);
  assert.equal(typeof installed === 'string' ? installed : installed.id, FIREFOX_ADDON_ID);

  const ext = await browser.newPage();
  await openExtensionPage(ext, extensionPage('popup/popup.html'));
  const extensionStatus = () => ext.evaluate(async () => (await browser.storage.session.get('status')).status);
  await eventually('the extension talks to the host', async () => (await extensionStatus())?.state === 'connected');
  log('extension connected to the host');

  const page = await browser.newPage();
  let visits = 0;
  async function visit(host, pageName = 'page') {
    const id = String(++visits);
    await page.goto(`${at(host, pageName)}?id=${id}`);
    const seen = await page.evaluate(pageSelfReport);
    seen.assetHeaders = assetHeaders.get(id);
    return seen;
  }
  const widthOf = (p) => p.evaluate(() => window.innerWidth);
  const settledWidth = (range, p = page) => eventually(`page width in ${range}`, async () => {
    const width = await widthOf(p);
    return width >= range[0] && width <= range[1] ? width : 0;
  });

  // ---------------------------------------------------------- the browser alone
  const own = await visit('127.0.0.1');
  const browserUserAgent = own.headers['user-agent'];
  assert.match(browserUserAgent, /Firefox\/\d+/);
  assert.equal(own.userAgent, browserUserAgent);
  assert.equal(own.worker.userAgent, browserUserAgent);
  const ownWidth = await widthOf(page);
  assert.ok(ownWidth >= 1024, `the browser's own page is desktop-wide: ${ownWidth}`);
  log(`the browser's own user agent: ${browserUserAgent}, ${ownWidth} CSS pixels wide`);

  // ---------------------------------------------------------- a hostile page
  // As in Chromium (extension-e2e.mjs), on a loopback page (a secure one,
  // where Firefox shows Server-Timing).
  cli('sites', 'add', 'localhost', '--user-agent', EDGE_WINDOWS);
  await eventually('the hostile page has its values from the start', async () => {
    await page.goto(at('localhost', 'hostile'));
    return (await page.evaluate(() => window.early.userAgent)) === EDGE_WINDOWS;
  });
  checkHostile(await probeHostile(page), { userAgent: EDGE_WINDOWS, known: { 'service worker preload': PRELOAD_LIMIT } });
  await page.goto(at('127.0.0.1'));
  checkUnvalued(await probeUnvalued(page, `${at('localhost', 'probe-frame')}?kind=framed&want=`), EDGE_WINDOWS);
  cli('sites', 'remove', 'localhost');
  await eventually('the hostile site is gone again', async () => (await visit('localhost')).headers['user-agent'] === browserUserAgent);
  log('a hostile page found every frame and worker disguised and nothing of the extension');

  // ---------------------------------------------------------- a global setting
  cli('global', 'set', '--user-agent', SAFARI_IOS, '--viewport', 'mobile');
  const changedAt = Date.now();
  const safari = await eventually('the global user agent reaches the page', async () => {
    const seen = await visit('127.0.0.1');
    return seen.headers['user-agent'] === SAFARI_IOS ? seen : null;
  });
  log(`global setting applied ${Date.now() - changedAt} ms after vesmara-cli wrote it`);
  assert.equal(safari.assetHeaders['user-agent'], SAFARI_IOS, 'requests the page makes carry it too');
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
  assert.deepEqual(safari.serverTiming, [], 'the page does not see how the values came');
  log(`mobile viewport: ${await settledWidth([1, 599])} CSS pixels`);

  // A page whose policy forbids blob: workers keeps working workers.
  const strict = await visit('127.0.0.1', 'strict');
  assert.equal(strict.userAgent, SAFARI_IOS);
  assert.ok(strict.worker.userAgent, `the strict page's worker runs: ${JSON.stringify(strict.worker)}`);

  // ---------------------------------------------------------- typing in the app
  // The app stores the global user agent as it is typed, each key raising
  // the flag: an open tab reloads once, when the typing has stopped. On a
  // site the test shows again later: Firefox zooms whole sites, and a site
  // closed while zoomed keeps the zoom until one of its pages is shown
  // without a viewport class.
  const appliedAutoRefresh = (on) => eventually('the extension has the automatic-refresh choice', async () =>
    (await ext.evaluate(async () => (await browser.storage.local.get('pageConfigs')).pageConfigs?.autoRefresh)) === on);
  setAutoRefresh(true);
  await appliedAutoRefresh(true);
  const typing = await browser.newPage();
  await typingReloadsOnce({
    page: typing, address: at('127.0.0.1'), pageLoads, vesmara, from: SAFARI_IOS, to: EDGE_WINDOWS, log,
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
  assert.equal(edge.worker.platform, 'Win32');
  assert.equal(edge.platform, 'Win32');
  // Client hints on a secure address, as the chosen browser sends them.
  assert.match(edge.headers['sec-ch-ua'], /"Microsoft Edge";v="144"/);
  assert.equal(edge.headers['sec-ch-ua-platform'], '"Windows"');
  assert.equal(edge.headers['sec-ch-ua-mobile'], '?0');
  assert.ok(edge.userAgentData?.brands.includes('Microsoft Edge 144'), JSON.stringify(edge.userAgentData));
  assert.equal(edge.userAgentData.high.uaFullVersion, '144.0.3719.92');
  log(`tablet viewport on localhost: ${await settledWidth([600, 1023])} CSS pixels`);

  const firefox = await eventually('the 127.0.0.1 entry applies', async () => {
    const seen = await visit('127.0.0.1');
    return seen.headers['user-agent'] === FIREFOX_LINUX ? seen : null;
  });
  assert.equal(firefox.userAgent, FIREFOX_LINUX, '127.0.0.1 has its own entry');
  assert.equal(firefox.worker.platform, 'Linux x86_64');
  assert.ok(!('sec-ch-ua' in firefox.headers));
  log(`desktop viewport on 127.0.0.1: ${await settledWidth([1024, 100000])} CSS pixels`);

  const sub = await eventually('the vesmara.test entry applies', async () => {
    const seen = await visit('www.vesmara.test');
    return seen.headers['user-agent'] === CHROME_ANDROID ? seen : null;
  });
  assert.equal(sub.userAgent, CHROME_ANDROID, 'an entry covers the names under its domain');
  // Firefox shows Server-Timing only to secure pages: on plain http (other
  // than loopback) the page script takes the values from the extension's
  // storage, a moment later, and dedicated workers keep their own.
  assert.deepEqual(sub.serverTiming, []);
  await eventually('navigator on a plain http page', async () => (await page.evaluate(() => navigator.platform)) === 'Linux armv8l');
  assert.deepEqual(Object.keys(sub.headers).filter((h) => h.startsWith('sec-ch-ua')), [], 'no client hints on plain http');
  assert.equal(await widthOf(page), ownWidth, 'an entry without a viewport imposes none, whatever the global one');

  // ---------------------------------------------------------- automatic refresh
  setAutoRefresh(true);
  await appliedAutoRefresh(true);
  await visit('localhost');
  await page.evaluate(() => { window.stillHere = true; });
  cli('sites', 'edit', 'http://LOCALHOST/', '--user-agent', FIREFOX_LINUX);
  await eventually('the open localhost tab reloads by itself', async () =>
    (await page.evaluate(() => window.stillHere !== true && document.readyState === 'complete').catch(() => false)));
  assert.equal(await page.evaluate(() => navigator.userAgent), FIREFOX_LINUX);
  setAutoRefresh(false);
  await appliedAutoRefresh(false);
  log('automatic refresh reloaded the changed tab');

  // ---------------------------------------------------------- one broken entry among good ones
  const listBefore = JSON.parse(cli('sites', 'list', '--json'));
  const userAgentOn = async (host) => (await visit(host)).headers['user-agent'];
  writeSiteList([...listBefore,
    { domain: 'good.vesmara.test', userAgent: FIREFOX_LINUX },
    { domain: 'bad.vesmara.test', userAgent: 'Mozilla/5.0 Chrome/199.0\r\nX-Evil: 1', viewport: 'Mobile' },
    { domain: 'late.vesmara.test', userAgent: SAFARI_IOS }]);
  await eventually('the entries after the broken one apply', async () => (await userAgentOn('late.vesmara.test')) === SAFARI_IOS);
  assert.equal(await userAgentOn('good.vesmara.test'), FIREFOX_LINUX);
  const bad = await visit('bad.vesmara.test');
  assert.equal(bad.headers['user-agent'], CHROME_ANDROID, 'the skipped entry\'s site falls to the entry around it');
  assert.equal(bad.headers['x-evil'], undefined);
  const skipped = 'The setting for bad.vesmara.test was skipped: its user agent has a line break.';
  assert.deepEqual((await extensionStatus()).problems, [skipped]);
  log('an entry with a line break is skipped and named; the others apply');
  writeSiteList(listBefore);
  await eventually('the broken entry is gone', async () => (await extensionStatus()).problems.length === 0);

  // ---------------------------------------------------------- zoom
  // Firefox zooms whole sites (per host name): two tabs of a site agree,
  // other sites keep theirs, and going back to no class leaves the site's
  // own level exactly as it was: none, or the 125 % the user chose.
  const tabIdOf = (p) => ext.evaluate(async (url) => (await browser.tabs.query({})).find((t) => t.url === url)?.id, p.url());
  const appliedViewport = (host, viewport) => eventually(`the extension has ${viewport} for ${host}`, async () => {
    const kept = await ext.evaluate(async () => (await browser.storage.local.get('pageConfigs')).pageConfigs);
    const entry = kept?.sites.find((site) => site.domain === host);
    return entry && (entry.viewport ?? 'default').toLowerCase() === viewport;
  });
  const [tabA, tabB, other] = [await browser.newPage(), await browser.newPage(), await browser.newPage()];
  cli('sites', 'add', 'other.vesmara.test', '--user-agent', FIREFOX_LINUX, '--viewport', 'tablet');
  await appliedViewport('other.vesmara.test', 'tablet');
  await other.goto(at('other.vesmara.test'));
  await settledWidth([600, 1023], other);
  const zoomCases = [
    { host: 'plain.vesmara.test', steps: ['mobile', 'default'] },
    { host: 'zoomed.vesmara.test', userZoom: 1.25, steps: ['mobile', 'desktop', 'tablet', 'mobile', 'default'] },
  ];
  for (const { host, userZoom = 1, steps } of zoomCases) {
    cli('sites', 'add', host, '--user-agent', FIREFOX_LINUX);
    await appliedViewport(host, 'default');
    await tabA.goto(at(host, 'a'));
    await tabB.goto(at(host, 'b'));
    // As the user's own zoom keys would: saved for the site.
    if (userZoom !== 1) await ext.evaluate(([id, zoom]) => browser.tabs.setZoom(id, zoom), [await tabIdOf(tabA), userZoom]);
    await tabB.bringToFront();
    const ownSiteWidth = await eventually(`${host} at the user's zoom`, async () => {
      const width = await widthOf(tabB);
      return Math.abs(width - ownWidth / userZoom) <= 1 ? width : 0;
    });
    const widths = { mobile: [1, 599], tablet: [600, 1023], desktop: [1024, 100000], default: [ownSiteWidth, ownSiteWidth] };
    for (const viewport of steps) {
      const what = `${host} ${steps.slice(0, steps.indexOf(viewport) + 1).join(' → ')}`;
      cli('sites', 'edit', host, '--viewport', viewport);
      await appliedViewport(host, viewport);
      await tabA.bringToFront();
      await settledWidth(widths[viewport], tabA).catch(async (e) => { throw new Error(`${what}: ${e.message} at ${await widthOf(tabA)}`); });
      await tabB.bringToFront();
      await settledWidth(widths[viewport], tabB).catch(async (e) => { throw new Error(`${what}, the other tab: ${e.message} at ${await widthOf(tabB)}`); });
      await other.bringToFront();
      await settledWidth([600, 1023], other).catch(async (e) => { throw new Error(`${what}, the other site: ${e.message}`); });
    }
    const level = await ext.evaluate((id) => browser.tabs.getZoom(id), await tabIdOf(tabB));
    assert.ok(Math.abs(level - userZoom) < 0.001, `${host}: back at ${userZoom}, not ${level}`);
    log(`zoom on ${host} (${userZoom * 100} %): ${steps.join(' → ')} in two tabs left the site's zoom as it was`);
  }
  // Pages of sites without a class arriving in a tab while the class of the
  // site it showed changes: they keep no zoom (checked in the profile below).
  await other.bringToFront();
  // The change reaches the extension some tens of milliseconds after the
  // save: the pages leave at moments spread over that time.
  for (let i = 0; i < 10; i += 1) {
    cli('sites', 'edit', 'other.vesmara.test', '--viewport', i % 2 ? 'tablet' : 'mobile');
    await new Promise((resolve) => setTimeout(resolve, i * 15));
    await other.goto(at(`race${i}.vesmara.test`));
    await other.goto(at('other.vesmara.test'));
  }
  await settledWidth([600, 1023], other);
  cli('sites', 'remove', 'other.vesmara.test');
  await settledWidth([ownWidth, ownWidth], other);
  assert.equal((await extensionStatus()).zoomError, null, 'no zoom call failed');

  // ---------------------------------------------------------- the popup
  await visit('localhost');
  const localTab = await tabIdOf(page);
  const popup = await browser.newPage();
  const openPopup = () => openExtensionPage(popup, extensionPage(`popup/popup.html?tab=${localTab}`));
  const text = (selector) => popup.$eval(selector, (element) => element.textContent);
  const shown = (selector) => popup.$eval(selector, (element) => !element.closest('[hidden]'));
  // With VESMARA_POPUP_SHOTS set: the popup at 1x and 2x as PNG files there,
  // in the colour scheme the browser started with (VESMARA_POPUP_SCHEME).
  async function shootPopup(state) {
    const folder = process.env.VESMARA_POPUP_SHOTS;
    if (!folder) return;
    mkdirSync(folder, { recursive: true });
    for (const deviceScaleFactor of [1, 2]) {
      await popup.setViewport({ width: 400, height: 600, deviceScaleFactor });
      const box = await popup.$eval('body', (body) => body.getBoundingClientRect().toJSON());
      await popup.screenshot({ path: path.join(folder, `firefox-${state}-${scheme}-${deviceScaleFactor}x.png`),
        clip: { x: 0, y: 0, width: Math.ceil(box.width), height: Math.ceil(box.height) } });
    }
    await popup.setViewport(null).catch(() => {});
  }
  await openPopup();
  assert.equal(await text('#scope-name'), 'localhost uses');
  assert.equal(await popup.$eval('#scope-site', (b) => b.getAttribute('aria-checked')), 'true', 'a site with its own setting opens on it');
  assert.ok(await popup.$$eval('#presets li', (rows) => rows.length) > 3, 'the presets Vesmara shares are listed');
  const popupHeight = await popup.$eval('body', (body) => body.getBoundingClientRect().height);
  assert.ok(popupHeight < 600, `the popup is ${popupHeight} px tall`);
  await shootPopup('connected');
  // The reset asks first and says what it clears; cancelled, nothing changes.
  await popup.click('#reset');
  assert.match(await text('#reset-what'), /the user agent and layout for all sites and all [\d,]+ settings for single sites/);
  await shootPopup('reset');
  await popup.click('#reset-cancel');
  assert.equal(await shown('#reset-confirm'), false);
  assert.ok(JSON.parse(cli('sites', 'list', '--json')).length > 0);
  await popup.click('#reset');
  await popup.click('#reset-confirmed');
  await popup.waitForFunction(() => document.getElementById('done').textContent.includes('reset'));
  assert.match(cli('global', 'show'), /^User agent: *$/m);
  assert.equal(JSON.parse(cli('sites', 'list', '--json')).length, 0);
  const again = await visit('127.0.0.1');
  assert.equal(again.headers['user-agent'], browserUserAgent, 'the browser\'s own user agent is back');
  assert.equal(again.worker.userAgent, browserUserAgent);
  // The site zooms the reset put back are restored as the pass after it
  // runs, which may be just after this load: the width settles there.
  await settledWidth([ownWidth, ownWidth]);
  log('reset from the popup, after it asked: the browser presents itself again');

  const rowOf = (name) => popup.$$eval('#presets li', (rows, name) => rows.findIndex((row) => row.dataset.name === name), name);
  const clickRow = async (index) => (await popup.$$('#presets .preset'))[index].click();
  const safariRow = await rowOf('Safari (macOS)');
  const safariUserAgent = await popup.$$eval('#presets .preset', (buttons, i) => buttons[i].title, safariRow);
  assert.equal(await popup.$eval('#scope-global', (b) => b.getAttribute('aria-checked')), 'true', 'nothing for this site now');
  await clickRow(safariRow);
  await popup.waitForFunction(() => document.getElementById('done').textContent.includes('All sites now use'));
  assert.ok(cli('global', 'show').includes(`User agent: ${safariUserAgent}`));
  assert.deepEqual(await popup.$$eval('.preset[aria-current="true"]', (buttons) => buttons.map((b) => b.closest('li').dataset.name)),
    ['Safari (macOS)'], 'the preset in use is marked');
  await popup.click('#scope-site');
  await clickRow(await rowOf('Google Chrome 145 (iOS)'));
  await popup.waitForFunction(() => document.getElementById('done').textContent.includes('localhost now uses'));
  const sites = JSON.parse(cli('sites', 'list', '--json'));
  assert.deepEqual(sites.map((site) => [site.domain, site.viewport]), [['localhost', 'Mobile']]);
  const saved = await visit('localhost');
  assert.equal(saved.headers['user-agent'], sites[0].userAgent, 'what the popup saved applies at once');
  assert.equal(saved.worker.platform, 'iPhone');
  await settledWidth([1, 599]);
  log('saved from the popup: all sites "Safari (macOS)", localhost "Google Chrome 145 (iOS)"');

  // ---------------------------------------------------------- this tab only, and the browser's own on a site
  // The tab's own setting goes before the site's entry, in that tab alone;
  // a site that keeps the browser's own shows it with a global setting in
  // force. (Firefox zooms whole sites, so the width is the site's.)
  const twin = await browser.newPage();
  const twinSeen = async (host) => {
    await twin.goto(at(host, 'page'));
    return twin.evaluate(pageSelfReport);
  };
  await openPopup();
  assert.deepEqual(await popup.$$eval('.scope button:not([hidden])', (buttons) => buttons.map((b) => b.dataset.scope)), ['global', 'site', 'tab']);
  await popup.click('[data-scope="tab"]');
  const phoneRow = await rowOf('Safari (iOS)');
  const phoneUserAgent = await popup.$$eval('#presets .preset', (buttons, i) => buttons[i].title, phoneRow);
  await clickRow(phoneRow);
  await popup.waitForFunction(() => document.getElementById('done').textContent.includes('This tab now uses'));
  await shootPopup('tab');
  const tabOnly = await visit('localhost');
  assert.equal(tabOnly.headers['user-agent'], phoneUserAgent, 'the tab\'s own setting goes before the site entry');
  assert.equal(tabOnly.assetHeaders['user-agent'], phoneUserAgent);
  assert.equal(tabOnly.userAgent, phoneUserAgent);
  assert.equal(tabOnly.worker.userAgent, phoneUserAgent);
  assert.equal(tabOnly.frameUserAgent, phoneUserAgent);
  assert.equal((await visit('127.0.0.1')).headers['user-agent'], phoneUserAgent, 'whatever the site');
  assert.equal(await ext.evaluate((id) => browser.action.getBadgeText({ tabId: id }), localTab), 'TAB');
  const twinLocal = await twinSeen('localhost');
  assert.equal(twinLocal.headers['user-agent'], sites[0].userAgent, 'the other tab on the site keeps the entry');
  assert.equal(twinLocal.userAgent, sites[0].userAgent);
  assert.equal(await ext.evaluate((id) => browser.action.getBadgeText({ tabId: id }), await tabIdOf(twin)), 'iOS',
    'the other tab shows its site entry\'s mark');
  cli('sites', 'add', '127.0.0.1', '--own');
  const exempt = await eventually('the exception applies', async () => {
    const seen = await twinSeen('127.0.0.1');
    return seen.headers['user-agent'] === browserUserAgent ? seen : null;
  });
  assert.equal(exempt.userAgent, browserUserAgent, 'the browser\'s own navigator, with a global setting in force');
  assert.equal(exempt.worker.userAgent, browserUserAgent);
  assert.equal(await ext.evaluate((id) => browser.action.getBadgeText({ tabId: id }), await tabIdOf(twin)), '',
    'no mark where the site keeps the browser\'s own');
  assert.equal((await twinSeen('other.vesmara.test')).headers['user-agent'], safariUserAgent, 'the global setting elsewhere');
  assert.equal((await visit('127.0.0.1')).headers['user-agent'], phoneUserAgent, 'the tab\'s own setting goes before the exception');
  await openPopup();
  assert.equal(await popup.$eval('#scope-tab', (b) => b.getAttribute('aria-checked')), 'true');
  await popup.click('#clear-tab');
  await popup.waitForFunction(() => document.getElementById('done').textContent.includes('uses the settings for its sites again'));
  assert.equal((await visit('localhost')).headers['user-agent'], sites[0].userAgent, 'cleared, the site entry applies again');
  cli('sites', 'remove', '127.0.0.1');
  await twin.close();
  log('this tab only before the site entry, in that tab alone; a site of the browser\'s own');

  // The browser's own menus and keys are there (Firefox lists a menu's
  // items to no one, but updating one that is missing fails).
  const keys = await ext.evaluate(() => browser.commands.getAll());
  assert.deepEqual(['_execute_action', 'toggle-site'].map((name) => keys.find((c) => c.name === name)?.shortcut),
    ['Alt+Shift+V', 'Alt+Shift+E']);
  await ext.evaluate(async () => {
    for (const id of ['site', 'site-preset:Safari (iOS)', 'site-all', 'site-own', 'tab', 'tab-preset:Safari (iOS)', 'tab-clear'])
      await browser.contextMenus.update(id, {});
  });
  log('the context menus and the keys are in place');

  // ---------------------------------------------------------- no host
  run('vesmara-extension', ['--unregister', '--browser', 'firefox']);
  await openPopup();
  assert.equal(await shown('#problem'), true);
  assert.match(await text('#problem-text'), /not set up for this browser.*--register/);
  assert.equal(await text('#command'), 'vesmara-extension --register --browser firefox');
  assert.equal(await shown('#main'), false, 'the error alone');
  await shootPopup('no-host');
  log('an unregistered host is reported in the popup');

  // Registered again, the class of the last site with one goes back to
  // default, and the site's zoom with it, before the browser closes.
  run('vesmara-extension', ['--register', '--browser', 'firefox']);
  cli('sites', 'remove', 'localhost');
  await page.bringToFront();
  await eventually('localhost at its own width again', async () => {
    await page.reload();
    return (await widthOf(page)) === ownWidth;
  }, 30000);
} catch (error) {
  failed = true;
  console.error(error);
} finally {
  await browser.close().catch(() => {});
  server.close();
}
// The profile as the browser left it on closing: the zoom it keeps per site
// holds the user's own 125 % and nothing else; no zoom of Vesmara's.
try {
  if (!failed) {
    const saved = JSON.parse(execFileSync('python3', ['-c', `import json, sqlite3, sys
db = sqlite3.connect(sys.argv[1])
rows = db.execute("SELECT groups.name, prefs.value FROM prefs JOIN groups ON prefs.groupID = groups.id JOIN settings ON prefs.settingID = settings.id WHERE settings.name = 'browser.content.full-zoom'").fetchall()
print(json.dumps(dict(rows)))`, path.join(profile, 'content-prefs.sqlite')], { encoding: 'utf8' }));
    // The user's own zoom, and nothing of Vesmara's on any site.
    assert.deepEqual(saved, { 'zoomed.vesmara.test': 1.25 });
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
