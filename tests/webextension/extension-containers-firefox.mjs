// Firefox's containers, end to end in Firefox ESR over WebDriver BiDi: two
// containers made in the test profile (its containers.json, with
// privacy.userContext.enabled), each with a setting of its own set with
// vesmara-cli, beside a global setting. A tab in a container gets the
// container's user agent in its requests' headers, its navigator, frames
// and workers, and in a page whose values come late (plain http, where
// Firefox hides Server-Timing); a container of the browser's own shows the
// browser as it is; a tab in no container keeps the global setting; a site
// entry and a tab's own setting go before the container's; the popup shows
// "This container" only in a container tab and saves the container's entry
// with its name and colour. Everything stays on loopback, as in
// extension-e2e-firefox.mjs.
//
// Environment: VESMARA_BIN_DIR, VESMARA_EXTENSION_DIR (the Firefox
// variant), VESMARA_FIREFOX_XPI (optional), FIREFOX (optional). Exits 77
// (skipped) only when there is no Firefox.

import puppeteer from 'puppeteer-core';
import assert from 'node:assert/strict';
import { mkdirSync, rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import {
  CHROME_ANDROID, EDGE_WINDOWS, FIREFOX_ADDON_ID, FIREFOX_LINUX, SAFARI_IOS, builtVesmara, eventually,
  extensionPage, launchFirefoxWithExtension, logger, openExtensionPage, pageSelfReport, skipWithout,
  startPageServer, temporaryVesmara,
} from './e2e-common.mjs';
import { PRELOAD_LIMIT, checkHostile, probeHostile } from './hostile-page.mjs';

const firefoxPath = process.env.FIREFOX || '/usr/bin/firefox-esr';
skipWithout(firefoxPath, 'Firefox');
const { binDir, extensionDir } = builtVesmara();
const xpi = process.env.VESMARA_FIREFOX_XPI;

const log = logger();
const vesmara = temporaryVesmara(binDir, 'vesmara-containers-firefox-');
const { tmp, env, run, cli } = vesmara;
const profile = path.join(tmp, 'profile');
const { server, port, assetHeaders, at } = await startPageServer();

// The containers, as Firefox keeps them in the profile.
mkdirSync(profile, { recursive: true });
writeFileSync(path.join(profile, 'containers.json'), JSON.stringify({
  version: 5, lastUserContextId: 2, identities: [
    { userContextId: 1, public: true, icon: 'briefcase', color: 'blue', name: 'Work' },
    { userContextId: 2, public: true, icon: 'dollar', color: 'green', name: 'Banking' },
  ],
}));

run('vesmara-extension', ['--register', '--browser', 'firefox']);
cli('presets', 'list');

log(`launching ${firefoxPath}`);
const browser = await launchFirefoxWithExtension(puppeteer, {
  firefoxPath, profile, env, port,
  prefs: {
    'privacy.userContext.enabled': true,
  },
});

let failed = false;
try {
  const installed = await browser.installExtension(xpi || extensionDir);
  assert.equal(typeof installed === 'string' ? installed : installed.id, FIREFOX_ADDON_ID);

  const ext = await browser.newPage();
  await openExtensionPage(ext, extensionPage('popup/popup.html'));
  await eventually('the extension talks to the host',
    async () => (await ext.evaluate(async () => (await browser.storage.session.get('status')).status))?.state === 'connected');
  const identities = await ext.evaluate(() => browser.contextualIdentities.query({}));
  assert.deepEqual(identities.map((identity) => identity.name).sort(), ['Banking', 'Work'],
    'the profile\'s containers are there for the extension');

  // A tab in each container (WebDriver BiDi's user contexts are the
  // browser's containers), and one in none, told apart by the extension.
  const tabOf = async (page) => {
    const url = page.url();
    return ext.evaluate(async (address) => {
      const tab = (await browser.tabs.query({})).find((t) => t.url === address);
      const identity = tab.cookieStoreId === 'firefox-default' ? null : await browser.contextualIdentities.get(tab.cookieStoreId);
      return { id: tab.id, container: identity?.name ?? null };
    }, url);
  };
  const tabs = {};
  for (const context of browser.browserContexts()) {
    const page = await context.newPage();
    await page.goto(`${at('127.0.0.1')}?id=probe-${Object.keys(tabs).length}`);
    const { container } = await tabOf(page);
    tabs[container ?? 'none'] = page;
  }
  assert.deepEqual(Object.keys(tabs).sort(), ['Banking', 'Work', 'none']);

  let visits = 0;
  async function visit(page, host, pageName = 'page') {
    const id = `visit-${++visits}`;
    await page.goto(`${at(host, pageName)}?id=${id}`);
    const seen = await page.evaluate(pageSelfReport);
    seen.assetHeaders = assetHeaders.get(id);
    return seen;
  }
  const browserUserAgent = (await visit(tabs.none, '127.0.0.1')).headers['user-agent'];
  assert.match(browserUserAgent, /Firefox\/\d+/);

  // ---------------------------------------------------------- two containers and a global setting
  cli('global', 'set', '--user-agent', SAFARI_IOS);
  cli('containers', 'set', 'Work', '--user-agent', EDGE_WINDOWS, '--viewport', 'mobile');
  cli('containers', 'set', 'Banking', '--own');
  const work = await eventually('the Work container has its user agent', async () => {
    const seen = await visit(tabs.Work, '127.0.0.1');
    return seen.headers['user-agent'] === EDGE_WINDOWS ? seen : null;
  });
  assert.equal(work.assetHeaders['user-agent'], EDGE_WINDOWS, 'the page\'s requests carry it too');
  assert.equal(work.userAgent, EDGE_WINDOWS);
  assert.equal(work.early.userAgent, EDGE_WINDOWS, 'already for the page\'s first script');
  assert.equal(work.platform, 'Win32');
  assert.equal(work.frameUserAgent, EDGE_WINDOWS, 'a frame');
  assert.equal(work.worker.userAgent, EDGE_WINDOWS, 'a dedicated worker');
  assert.equal(work.worker.platform, 'Win32');
  assert.deepEqual(work.serverTiming, [], 'the page does not see how the values came');
  assert.match(work.headers['sec-ch-ua'] ?? '', /"Microsoft Edge";v="144"/, 'the client hints of the chosen browser');
  assert.ok(work.userAgentData?.brands.includes('Microsoft Edge 144'), JSON.stringify(work.userAgentData));
  log('a tab in the Work container: its user agent in header, navigator, frame and worker');

  const plain = await visit(tabs.none, '127.0.0.1');
  assert.equal(plain.headers['user-agent'], SAFARI_IOS, 'a tab in no container keeps the global setting');
  assert.equal(plain.userAgent, SAFARI_IOS);
  assert.equal(plain.worker.userAgent, SAFARI_IOS);
  const banking = await visit(tabs.Banking, '127.0.0.1');
  assert.equal(banking.headers['user-agent'], browserUserAgent, 'a container of the browser\'s own');
  assert.equal(banking.assetHeaders['user-agent'], browserUserAgent);
  assert.equal(banking.userAgent, browserUserAgent);
  assert.equal(banking.worker.userAgent, browserUserAgent);
  log('a tab in no container keeps the global setting; the Banking container shows the browser as it is');

  // The hostile page (hostile-page.mjs) in the container: every frame,
  // popup and worker kind disguised, nothing of the extension found, no
  // more than for a site entry (extension-e2e-firefox.mjs).
  await eventually('the hostile page has the container\'s values from the start', async () => {
    await tabs.Work.goto(at('localhost', 'hostile'));
    return (await tabs.Work.evaluate(() => window.early.userAgent)) === EDGE_WINDOWS;
  });
  checkHostile(await probeHostile(tabs.Work), { userAgent: EDGE_WINDOWS, known: { 'service worker preload': PRELOAD_LIMIT } });
  log('a hostile page in the container found every frame and worker disguised and nothing of the extension');

  // Plain http, where Firefox hides Server-Timing: the values come from
  // the extension a moment later, the container's all the same.
  const late = await visit(tabs.Work, 'www.vesmara.test');
  assert.equal(late.headers['user-agent'], EDGE_WINDOWS);
  await eventually('navigator on a plain http page of the container',
    async () => (await tabs.Work.evaluate(() => navigator.userAgent)) === EDGE_WINDOWS);

  // ---------------------------------------------------------- what goes first
  cli('sites', 'add', 'localhost', '--user-agent', FIREFOX_LINUX);
  const site = await eventually('the site entry goes before the container\'s', async () => {
    const seen = await visit(tabs.Work, 'localhost');
    return seen.headers['user-agent'] === FIREFOX_LINUX ? seen : null;
  });
  assert.equal(site.userAgent, FIREFOX_LINUX);
  assert.equal(site.worker.userAgent, FIREFOX_LINUX);
  assert.equal((await visit(tabs.Work, '127.0.0.1')).headers['user-agent'], EDGE_WINDOWS, 'other sites keep the container\'s');

  const workTab = (await tabOf(tabs.Work)).id;
  const reply = await ext.evaluate((tabId, userAgent) => browser.runtime.sendMessage({
    type: 'vesmara-tab', tabId, setting: { userAgent, viewport: '', name: 'Google Chrome (Android)' },
  }), workTab, CHROME_ANDROID);
  assert.deepEqual(reply, { ok: true });
  const own = await eventually('the tab\'s own setting goes before the container\'s', async () => {
    const seen = await visit(tabs.Work, '127.0.0.1');
    return seen.headers['user-agent'] === CHROME_ANDROID ? seen : null;
  });
  assert.equal(own.userAgent, CHROME_ANDROID);
  assert.equal(own.worker.userAgent, CHROME_ANDROID);
  await ext.evaluate((tabId) => browser.runtime.sendMessage({ type: 'vesmara-tab', tabId, setting: null }), workTab);
  await eventually('cleared, the container\'s again', async () => (await visit(tabs.Work, '127.0.0.1')).headers['user-agent'] === EDGE_WINDOWS);
  log('a site entry and a tab\'s own setting go before the container\'s');

  // ---------------------------------------------------------- the popup
  const popup = await browser.newPage();
  const text = (selector) => popup.$eval(selector, (element) => element.textContent);
  const shown = (selector) => popup.$eval(selector, (element) => !element.closest('[hidden]') && !element.hidden);
  await tabs.none.goto(at('127.0.0.1'));
  await openExtensionPage(popup, extensionPage(`popup/popup.html?tab=${(await tabOf(tabs.none)).id}`));
  assert.equal(await shown('#scope-container'), false, 'no "This container" for a tab in no container');
  await openExtensionPage(popup, extensionPage(`popup/popup.html?tab=${workTab}`));
  assert.equal(await shown('#scope-container'), true);
  assert.equal(await popup.$eval('#scope-container', (b) => b.getAttribute('aria-checked')), 'true', 'it opens on the container');
  assert.equal(await text('#scope-name'), 'The container “Work” uses');
  // With VESMARA_POPUP_SHOTS set: the popup on the container, as a PNG there.
  if (process.env.VESMARA_POPUP_SHOTS) {
    mkdirSync(process.env.VESMARA_POPUP_SHOTS, { recursive: true });
    await popup.setViewport({ width: 400, height: 600, deviceScaleFactor: 1 });
    const box = await popup.$eval('body', (body) => body.getBoundingClientRect().toJSON());
    await popup.screenshot({ path: path.join(process.env.VESMARA_POPUP_SHOTS, 'firefox-container-1x.png'),
      clip: { x: 0, y: 0, width: Math.ceil(box.width), height: Math.ceil(box.height) } });
    await popup.setViewport(null).catch(() => {});
  }
  const rowOf = (name) => popup.$$eval('#presets li', (rows, n) => rows.findIndex((row) => row.dataset.name === n), name);
  const safariRow = await rowOf('Safari (macOS)');
  assert.ok(safariRow >= 0);
  const safariUserAgent = await popup.$$eval('#presets .preset', (buttons, i) => buttons[i].title, safariRow);
  await (await popup.$$('#presets .preset'))[safariRow].click();
  await popup.waitForFunction(() => document.getElementById('done').textContent.includes('The container “Work” now uses'));
  const stored = JSON.parse(cli('containers', 'list', '--json'))[0];
  assert.deepEqual([stored.name, stored.color, stored.userAgent], ['Work', 'blue', safariUserAgent],
    'the container\'s name and colour are stored with it');
  await eventually('the popup\'s choice reaches the container', async () =>
    (await visit(tabs.Work, '127.0.0.1')).headers['user-agent'] === safariUserAgent);
  await popup.click('#remove-container');
  await popup.waitForFunction(() => document.getElementById('done').textContent.includes('uses the setting for all sites again'));
  assert.deepEqual(JSON.parse(cli('containers', 'list', '--json')).map((entry) => entry.name), ['Banking']);
  await eventually('without its entry the container gets the global setting', async () =>
    (await visit(tabs.Work, '127.0.0.1')).headers['user-agent'] === SAFARI_IOS);
  log('the popup sets and removes the container\'s setting, with its name and colour');
} catch (error) {
  failed = true;
  console.error(error);
} finally {
  await browser.close().catch(() => {});
  server.close();
  rmSync(tmp, { recursive: true, force: true });
}
log(failed ? 'FAILED' : 'passed');
process.exit(failed ? 1 : 0);
