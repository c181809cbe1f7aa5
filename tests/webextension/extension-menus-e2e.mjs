// The browser's own menus, keys and badge in a real Chromium: a choice from
// the context menu ("Use for this site", "This tab only") and the key that
// turns a site's exception on and off each change the stored setting and
// what the page gets, and the toolbar badge marks what the tab presents.
// A browser without a screen cannot open a context menu or take a key, so
// the test hands the browser's click and command events to the extension's
// listeners from its service worker, as the browser does. Loopback only, as
// extension-e2e.mjs.
//
// Environment: VESMARA_BIN_DIR, VESMARA_EXTENSION_DIR (the Chromium
// variant), optionally CHROMIUM. Exits 77 only when there is no Chromium to
// run.

import { chromium } from 'playwright-core';
import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import path from 'node:path';
import {
  EDGE_WINDOWS, builtVesmara, eventually, extensionWorker, launchChromiumWithExtension, logger, skipWithout,
  startPageServer, temporaryVesmara,
} from './e2e-common.mjs';

const chromiumPath = process.env.CHROMIUM || '/usr/bin/chromium';
skipWithout(chromiumPath, 'Chromium');
const { binDir, extensionDir } = builtVesmara();
const log = logger();

const vesmara = temporaryVesmara(binDir, 'vesmara-menus-e2e-');
const { tmp, env, run, cli } = vesmara;
const profile = path.join(tmp, 'profile');
const { server, at } = await startPageServer();
run('vesmara-extension', ['--register', '--browser', 'chromium', '--user-data-dir', profile]);
cli('presets', 'list'); // the library publishes its presets for the extension
const phoneUserAgent = JSON.parse(cli('presets', 'show', 'Safari (iOS)', '--json')).filledUserAgent;

const context = await launchChromiumWithExtension(chromium, { chromiumPath, profile, extensionDir, env });

let failed = false;
try {
  const worker = await extensionWorker(context);
  await eventually('the extension talks to the host', async () =>
    (await worker.evaluate(async () => (await chrome.storage.session.get('status')).status))?.state === 'connected');

  // The keys, as the browser's shortcut settings list them.
  const commands = Object.fromEntries((await worker.evaluate(() => chrome.commands.getAll())).map((c) => [c.name, c.shortcut]));
  assert.deepEqual(commands, { _execute_action: 'Alt+Shift+V', 'toggle-site': 'Alt+Shift+E' });

  // What the menus change, item by item, as the extension asks the browser.
  await worker.evaluate(() => {
    globalThis.menuChecks = {};
    const update = chrome.contextMenus.update.bind(chrome.contextMenus);
    chrome.contextMenus.update = (id, changes, ...rest) => {
      if ('checked' in changes) globalThis.menuChecks[id] = changes.checked;
      return update(id, changes, ...rest);
    };
  });
  const checks = () => worker.evaluate(() => globalThis.menuChecks);

  const page = await context.newPage();
  const browserUserAgent = await page.evaluate(() => navigator.userAgent);
  let visits = 0;
  const seen = async (host = 'localhost') => {
    await page.goto(`${at(host, 'page')}?id=${++visits}`);
    return page.evaluate(() => ({
      header: JSON.parse(document.getElementById('headers').textContent)['user-agent'], navigator: navigator.userAgent,
    }));
  };
  const tabId = async () => {
    const address = page.url();
    return worker.evaluate(async (url) => (await chrome.tabs.query({})).find((tab) => tab.url === url)?.id, address);
  };
  const badge = async () => worker.evaluate((id) => chrome.action.getBadgeText({ tabId: id }), await tabId());
  const click = async (menuItemId) => worker.evaluate(async ({ id, item }) => {
    const tab = await chrome.tabs.get(id);
    chrome.contextMenus.onClicked.dispatch({ menuItemId: item, pageUrl: tab.url, editable: false }, tab);
  }, { id: await tabId(), item: menuItemId });
  const key = async (command) => worker.evaluate(async ({ id, name }) => {
    chrome.commands.onCommand.dispatch(name, await chrome.tabs.get(id));
  }, { id: await tabId(), name: command });
  const localEntry = () => JSON.parse(cli('sites', 'list', '--json')).find((entry) => entry.domain === 'localhost') ?? null;

  cli('global', 'set', '--user-agent', EDGE_WINDOWS);
  await eventually('the global setting applies', async () => (await seen()).header === EDGE_WINDOWS);
  assert.equal(await eventually('the badge marks Windows', async () => ((await badge()) === 'WIN' ? 'WIN' : null)), 'WIN');

  // ------------------------------------------------------------ "Use for this site ▸ Safari (iOS)"
  await click('site-preset:Safari (iOS)');
  await eventually('the site entry is stored', async () => localEntry()?.userAgent === phoneUserAgent);
  assert.equal(localEntry().viewport, 'Mobile');
  const phone = await eventually('the site gets the phone', async () => {
    const now = await seen();
    return now.header === phoneUserAgent ? now : null;
  });
  assert.equal(phone.navigator, phoneUserAgent);
  assert.equal(await badge(), 'iOS');
  assert.equal((await seen('127.0.0.1')).header, EDGE_WINDOWS, 'another site keeps the global setting');
  assert.equal(await badge(), 'WIN', 'the badge follows the page');
  await seen();
  await eventually('the menu checks the site\'s preset', async () => (await checks())['site-preset:Safari (iOS)'] === true);
  log('"Use for this site" stores the entry; the page and the badge follow');

  // ------------------------------------------------------------ the key: "Don't change this site", on and off
  await key('toggle-site');
  await eventually('the exception is stored', async () => localEntry()?.own === true);
  const exempt = await eventually('the site is left as the browser is', async () => {
    const now = await seen();
    return now.header === browserUserAgent ? now : null;
  });
  assert.equal(exempt.navigator, browserUserAgent);
  assert.equal(await badge(), '', 'no mark where Vesmara changes nothing');
  await eventually('the menu checks the exception', async () => (await checks())['site-own'] === true);
  await key('toggle-site');
  await eventually('the exception goes', async () => localEntry() === null);
  await eventually('the global setting applies again', async () => (await seen()).header === EDGE_WINDOWS);
  assert.equal(await badge(), 'WIN');
  await eventually('the menu no longer checks it', async () => (await checks())['site-own'] === false);
  // The menu's item does what the key does.
  await click('site-own');
  await eventually('the exception is stored from the menu', async () => localEntry()?.own === true);
  await click('site-all');
  await eventually('"Use the setting for all sites here" removes it', async () => localEntry() === null);
  log('the key and the menu turn the site\'s exception on and off');

  // ------------------------------------------------------------ "This tab only ▸"
  await click('tab-preset:Safari (iOS)');
  await eventually('the tab is marked as of its own', async () => (await badge()) === 'TAB');
  assert.equal((await seen()).header, phoneUserAgent);
  assert.equal((await seen('127.0.0.1')).header, phoneUserAgent, 'whatever the site');
  assert.equal(await badge(), 'TAB');
  assert.equal(localEntry(), null, 'nothing stored');
  await click('tab-clear');
  await eventually('the tab is as its sites again', async () => (await badge()) === 'WIN');
  assert.equal((await seen()).header, EDGE_WINDOWS);
  log('"This tab only" sets and clears the tab\'s own identity');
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
