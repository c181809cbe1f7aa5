// The installed package as a user meets it: each browser started as its
// own program with a new profile finds the extension by itself (no
// --load-extension, no temporary add-on, no --register), the extension
// finds the host through the system-wide manifests, and the user agent set
// with the installed vesmara-cli reaches a page's request and its
// navigator.userAgent.
//
//   - Chromium through Debian's launcher /usr/bin/chromium, with another
//     package's extension folder in /usr/share/chromium/extensions: both
//     extensions load.
//   - Firefox ESR with a new profile (the add-on active with access to the
//     sites), and with a profile that was there before the install: the
//     add-on lacks access there, opens its page, and its button grants it.
//
//   node installed-browsers.mjs                    run the browsers
//   node installed-browsers.mjs old-profile DIR    make a Firefox profile (before installing)
//
// Environment: VESMARA_CLI (the installed vesmara-cli), VESMARA_CHROMIUM_ID
// (the id the package installs), VESMARA_OLD_FIREFOX_PROFILE (a profile
// made before the install; that part is left out without it). Run inside
// the loopback-only namespace; a browser that is not installed is left out,
// and with neither the script exits 77 (skipped).
//
// The remote agent that drives Firefox sets automation preferences of its
// own unless the profile says remote.prefs.recommended=false; among them
// extensions.enabledScopes=5, which hides the system-wide add-ons. A
// profile here sets that and nothing that changes how add-ons install,
// except that the old profile's permission request is answered yes without
// the browser's prompt (extensions.webextOptionalPermissionPrompts).

import { chromium } from 'playwright-core';
import puppeteer from 'puppeteer-core';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { generateKeyPairSync } from 'node:crypto';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, rmdirSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { eventually, extensionIdOf, logger, startPageServer } from '../webextension/e2e-common.mjs';

const CHROMIUM = '/usr/bin/chromium';
const FIREFOX = '/usr/bin/firefox-esr';
const GECKO_ID = 'vesmara@vesmara.org';
// The add-on's internal id, fixed by a preference, so its pages have a known address.
const ADDON_UUID = '5b7c1d2e-8f90-4a1b-9c3d-2e4f6a8b0c1d';
const ACCESS_PAGE = `moz-extension://${ADDON_UUID}/access/access.html`;
const OTHER_EXTENSION_DIR = '/usr/share/chromium/extensions/vesmara-test-other';
const USER_AGENT = 'Mozilla/5.0 (iPhone; CPU iPhone OS 18_5 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/18.5 Mobile/15E148 Safari/604.1';

const log = logger();

// A browser started as its own program; resolves with its remote
// endpoint, which it writes to standard error.
function startBrowser(program, args, listening, env) {
  const child = spawn(program, args, { env, stdio: ['ignore', 'ignore', 'pipe'] });
  let output = '';
  const exited = new Promise((resolve) => child.on('exit', resolve));
  const endpoint = new Promise((resolve, reject) => {
    child.stderr.on('data', (data) => {
      output = (output + data).slice(-20000);
      const found = listening.exec(output);
      if (found) resolve(found[1]);
    });
    exited.then((code) => reject(new Error(`${program} ended (${code}) before it listened:\n${output}`)));
    setTimeout(() => reject(new Error(`${program} did not listen within 60 s:\n${output}`)), 60000).unref();
  });
  const stop = async () => {
    const killer = setTimeout(() => child.kill('SIGKILL'), 15000);
    if (child.exitCode === null) child.kill('SIGTERM');
    await exited;
    clearTimeout(killer);
  };
  return { child, endpoint, exited, stop };
}

function firefoxProfile(dir, prefs = {}) {
  mkdirSync(dir, { recursive: true });
  const all = {
    'remote.prefs.recommended': false,
    'extensions.webextensions.uuids': JSON.stringify({ [GECKO_ID]: ADDON_UUID }),
    ...prefs,
  };
  writeFileSync(path.join(dir, 'user.js'),
    Object.entries(all).map(([name, value]) => `user_pref(${JSON.stringify(name)}, ${JSON.stringify(value)});\n`).join(''));
}

async function startFirefox(profile, env) {
  const process_ = startBrowser(FIREFOX, ['--headless', '--no-remote', '--profile', profile, '--remote-debugging-port=0',
    '--remote-allow-system-access'], /WebDriver BiDi listening on (ws:\/\/\S+)/, env);
  const browser = await puppeteer.connect({ browserWSEndpoint: `${await process_.endpoint}/session`, protocol: 'webDriverBiDi' });
  return {
    browser,
    close: async () => {
      await browser.close().catch(() => {});
      await Promise.race([process_.exited, new Promise((r) => setTimeout(r, 10000))]);
      await process_.stop();
    },
  };
}

// What a page of the page server was asked with, and what it tells.
async function userAgentsAt(page, address) {
  await page.goto(address);
  return {
    header: JSON.parse(await page.evaluate(() => document.getElementById('headers').textContent))['user-agent'],
    navigator: await page.evaluate(() => navigator.userAgent),
  };
}

async function reachesThePage(page, address, what) {
  let seen;
  await eventually(`${what}: the user agent set with vesmara-cli reaches the page`, async () => {
    seen = await userAgentsAt(page, address).catch(() => null);
    return seen?.header === USER_AGENT;
  }, 30000).catch((error) => { throw new Error(`${error.message}; it saw ${JSON.stringify(seen)}`); });
  assert.equal(seen.navigator, USER_AGENT, `${what}: navigator.userAgent`);
  log(`${what}: the request and navigator.userAgent carry the user agent set with vesmara-cli`);
}

// ------------------------------------------------------------------ make an old profile

if (process.argv[2] === 'old-profile') {
  const dir = process.argv[3];
  firefoxProfile(dir);
  const firefox = await startFirefox(dir, process.env);
  await (await firefox.browser.newPage()).goto('about:blank');
  await firefox.close();
  process.exit(0);
}

// ------------------------------------------------------------------ run the browsers

const cliPath = process.env.VESMARA_CLI;
const chromiumId = process.env.VESMARA_CHROMIUM_ID;
assert.ok(cliPath && chromiumId, 'VESMARA_CLI and VESMARA_CHROMIUM_ID must be set');
const browsers = [CHROMIUM, FIREFOX].filter((program) => existsSync(program));
if (!browsers.length) {
  console.log('SKIP: neither Chromium nor Firefox ESR is installed');
  process.exit(77);
}

const tmp = mkdtempSync(path.join(os.tmpdir(), 'vesmara-installed-'));
const env = { ...process.env, XDG_CONFIG_HOME: path.join(tmp, 'config'), HOME: path.join(tmp, 'home') };
mkdirSync(env.HOME, { recursive: true });
execFileSync(cliPath, ['global', 'set', '--user-agent', USER_AGENT], { env, stdio: ['ignore', 'ignore', 'inherit'] });
const { server, at } = await startPageServer();
const address = at('127.0.0.1');

async function inChromium() {
  // Another package's extension, laid out as Debian's launcher reads it.
  const otherKey = generateKeyPairSync('rsa', { modulusLength: 2048 }).publicKey.export({ type: 'spki', format: 'der' }).toString('base64');
  const otherId = extensionIdOf(otherKey);
  const folders = path.dirname(OTHER_EXTENSION_DIR);
  const foldersExisted = existsSync(folders);
  mkdirSync(OTHER_EXTENSION_DIR, { recursive: true });
  writeFileSync(path.join(OTHER_EXTENSION_DIR, 'manifest.json'), JSON.stringify({
    manifest_version: 3, name: 'Another extension', version: '1.0', key: otherKey, background: { service_worker: 'worker.js' },
  }));
  writeFileSync(path.join(OTHER_EXTENSION_DIR, 'worker.js'), '');
  const profile = path.join(tmp, 'chromium-profile');
  const process_ = startBrowser(CHROMIUM, ['--headless', '--no-sandbox', `--user-data-dir=${profile}`, '--remote-debugging-port=0',
    'about:blank'], /DevTools listening on (ws:\/\/\S+)/, env);
  try {
    const browser = await chromium.connectOverCDP(await process_.endpoint);
    const context = browser.contexts()[0];
    const running = () => context.serviceWorkers().map((worker) => new URL(worker.url()).host);
    await eventually('Vesmara and the other extension run', () => running().includes(chromiumId) && running().includes(otherId), 30000)
      .catch((error) => { throw new Error(`${error.message}: running ${running()}`); });
    const commandLine = readFileSync(`/proc/${process_.child.pid}/cmdline`, 'utf8').split('\0');
    assert.ok(commandLine.some((arg) => arg.startsWith('--load-extension=') && arg.includes(OTHER_EXTENSION_DIR)),
      `the launcher loads the other folder: ${commandLine.join(' ')}`);
    assert.ok(!commandLine.some((arg) => /vesmara\/extension/.test(arg)), 'Vesmara comes through no command-line flag');
    assert.ok(existsSync(path.join(profile, 'Default', 'Extensions', chromiumId)), 'Chromium installed Vesmara from its CRX');
    log(`Chromium: Vesmara (${chromiumId}) installed from its CRX, beside the other extension (${otherId})`);

    await reachesThePage(await context.newPage(), address, 'Chromium');
    assert.ok(!context.pages().some((page) => page.url().includes('/access/')), 'Chromium granted the access: no page asks');
    for (const dir of [path.join(profile, 'NativeMessagingHosts'), path.join(env.XDG_CONFIG_HOME, 'chromium', 'NativeMessagingHosts')])
      assert.ok(!existsSync(path.join(dir, 'org.vesmara.vesmara.json')), `nothing registered per user (${dir})`);
    await browser.close().catch(() => {});
  } finally {
    await process_.stop();
    rmSync(OTHER_EXTENSION_DIR, { recursive: true, force: true });
    if (!foldersExisted) rmdirSync(folders);
  }
}

async function inNewFirefoxProfile() {
  const profile = path.join(tmp, 'firefox-profile');
  firefoxProfile(profile);
  const firefox = await startFirefox(profile, env);
  try {
    await reachesThePage(await firefox.browser.newPage(), address, 'Firefox, a new profile');
    const pages = (await firefox.browser.pages()).map((page) => page.url());
    assert.ok(!pages.some((url) => url.startsWith(ACCESS_PAGE)), `the add-on had access from the start: ${pages}`);
  } finally {
    await firefox.close();
  }
}

// A profile from before the install: the add-on arrives without access to
// the sites, opens its page once, and the page's button asks for it.
async function inOldFirefoxProfile(profile) {
  firefoxProfile(profile, { 'extensions.webextOptionalPermissionPrompts': false });
  let accessPage = null;
  let firefox = null;
  for (let start = 1; start <= 3 && !accessPage; start++) {
    firefox = await startFirefox(profile, env);
    accessPage = await firefox.browser.waitForTarget((target) => target.url().startsWith(ACCESS_PAGE), { timeout: 20000 })
      .then((target) => target.page(), () => null);
    if (accessPage) log(`Firefox, an old profile: the add-on asked for access at start ${start}`);
    else await firefox.close();
  }
  assert.ok(accessPage, 'the add-on opened its access page');
  try {
    await accessPage.waitForFunction(() => document.body?.dataset.ready === 'true', { timeout: 20000 });
    const text = () => accessPage.$eval('#access-text', (element) => element.textContent);
    assert.match(await text(), /changes no site yet/);
    await accessPage.click('#access-allow');
    await accessPage.waitForFunction(() => document.getElementById('access-allow').hidden, { timeout: 20000 });
    assert.match(await text(), /works on all sites now/);
    await reachesThePage(await firefox.browser.newPage(), address, 'Firefox, an old profile, access allowed');
  } finally {
    await firefox.close();
  }
  // The next start asks no more.
  firefox = await startFirefox(profile, env);
  try {
    await reachesThePage(await firefox.browser.newPage(), address, 'Firefox, an old profile, started again');
    const pages = (await firefox.browser.pages()).map((page) => page.url());
    assert.ok(!pages.some((url) => url.startsWith(ACCESS_PAGE)), `asked once only: ${pages}`);
  } finally {
    await firefox.close();
  }
}

let failed = false;
try {
  if (existsSync(CHROMIUM)) await inChromium();
  else log('(no Chromium: left out)');
  if (existsSync(FIREFOX)) {
    await inNewFirefoxProfile();
    if (process.env.VESMARA_OLD_FIREFOX_PROFILE) await inOldFirefoxProfile(process.env.VESMARA_OLD_FIREFOX_PROFILE);
  } else {
    log('(no Firefox ESR: left out)');
  }
} catch (error) {
  failed = true;
  console.error(error);
} finally {
  server.close();
  rmSync(tmp, { recursive: true, force: true });
}
process.exit(failed ? 1 : 0);
