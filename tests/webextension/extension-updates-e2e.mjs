// An applied version update as a page sees it, in a real Chromium with the
// extension and its host: version sources on loopback (the long
// release-notes pages as the real ones read, a new release put at the top of
// each, the Chrome file and the App Store lookups in their real shapes),
// `vesmara-cli updates apply --all` while the browser runs, and then the
// pages of the settings that followed their presets carry the new version
// in the User-Agent header and the whole build the source reported in the
// full-version client hints: the Sec-CH-UA-Full-Version-List header a site
// asks for (Accept-CH and Critical-CH) and getHighEntropyValues. The pages
// come over https (the tests' loopback certificate, its errors ignored) from
// test names, as client hints need a secure origin.
//
// The extension learns that a site asked from the response that asks, and
// puts the hint's rule in place after it; the browser's own second request
// for a Critical-CH may go out before. So a site that never asked before
// gets the hint from its next request on (its first page has none, never a
// wrong one), and its page has the build at once; a site that asked before
// the update has it right on the first page after it.
//
// Environment: VESMARA_BIN_DIR (vesmara-cli, vesmara-extension),
// VESMARA_EXTENSION_DIR (the Chromium variant), optionally CHROMIUM.
// Exits 77 (skipped) only when there is no Chromium to run.

import { chromium } from 'playwright-core';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { readFileSync, rmSync } from 'node:fs';
import http from 'node:http';
import https from 'node:https';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import {
  builtVesmara, eventually, extensionWorker, launchChromiumWithExtension, logger, skipWithout, temporaryVesmara,
} from './e2e-common.mjs';

const chromiumPath = process.env.CHROMIUM || '/usr/bin/chromium';
skipWithout(chromiumPath, 'Chromium');
const { binDir, extensionDir } = builtVesmara();
const dataDir = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'data', 'updates');
const tlsDir = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'data', 'tls');

// What the sources report. Every build differs from every other, so a hint
// that took another preset's build (another platform's) shows.
const REPORTED = {
  chromeMac: '150.0.7820.55',
  chromeAndroid: '150.0.7820.60',
  chromeIos: '150.0.7820.70',
  edgeDesktop: '150.0.3600.41',
  edgeAndroid: '150.0.3600.50',
  edgeIos: '150.0.3600.52',
};

// A release-notes fixture with `newest` put before its first entry (the
// page's comment above it holds one too).
function releaseNotes(name, newest) {
  const text = readFileSync(path.join(dataDir, name), 'utf8');
  const at = text.indexOf('\n<h2 ');
  assert.ok(at >= 0, `${name} has entries`);
  return text.slice(0, at + 1) + newest + text.slice(at + 1);
}

// The desktop page's newest date has an Extended Stable release beside the
// Stable one, and a commented-out heading above them; the mobile page an iOS
// release, one for both and a placeholder.
const PAGES = {
  '/edge-desktop': releaseNotes('edge-desktop-real.html',
    '<h2 id="x1">Version 150.0.3600.42: January 2, 2027</h2>\n' +
    '<p>Fixed various bugs, and performance issues for Extended Stable Channel.</p>\n' +
    `<h2 id="x2">Version ${REPORTED.edgeDesktop}: January 2, 2027</h2>\n<p>Fixed various bugs.</p>\n` +
    '<!-- <h2>Version 151.0.1.1: January 9, 2027</h2> -->\n'),
  '/edge-mobile': releaseNotes('edge-mobile-real.html',
    `<h2 id="y1">Version ${REPORTED.edgeIos} (iOS): January 3, 2027</h2>\n<p>Fixes.</p>\n` +
    `<h2 id="y2">Version ${REPORTED.edgeAndroid} (Android and iOS): January 1, 2027</h2>\n` +
    '<h2 id="y3">Version 150.0.xxxx.xx: January x, 2027</h2>\n'),
};
const CHROME_VERSIONS = {
  mac: { version: REPORTED.chromeMac, milestone: 150, revision: '1500001' },
  android: { version: REPORTED.chromeAndroid, milestone: 150 },
  win: { version: REPORTED.chromeMac, milestone: 150 },
  ios: { version: REPORTED.chromeIos, milestone: 150 },
};
// By App Store id: Google Chrome, Microsoft Edge, the Google App.
const LOOKUPS = { 535886823: REPORTED.chromeIos, 1288723196: '150.3600.52', 284815942: '410.0.1' };

// The hint the site asks for, and needs before it shows anything
// (Critical-CH: the browser asks again at once, with it).
const ASKED_HINT = 'Sec-CH-UA-Full-Version-List';

// The brands of a Sec-CH-UA-Full-Version-List value: {brand: version}.
function brandVersions(header) {
  const brands = {};
  for (const match of String(header ?? '').matchAll(/"((?:[^"\\]|\\.)*)";\s*v="((?:[^"\\]|\\.)*)"/g)) brands[match[1]] = match[2];
  return brands;
}

const log = logger();
const vesmara = temporaryVesmara(binDir, 'vesmara-updates-');
const { tmp, env, run, cli } = vesmara;
const profile = path.join(tmp, 'profile');

// One loopback server for the sources, and over https the page that asks
// for the hint (and one that does not) and shows the request headers it got.
const handle = (req, res) => {
  const url = new URL(req.url, 'http://x');
  const send = (type, body, headers = {}) => {
    res.writeHead(200, { 'content-type': type, 'cache-control': 'no-store', ...headers });
    res.end(body);
  };
  if (PAGES[url.pathname]) return send('text/html', PAGES[url.pathname]);
  if (url.pathname === '/chrome') return send('application/json', JSON.stringify(CHROME_VERSIONS));
  if (url.pathname === '/lookup') {
    const version = LOOKUPS[url.searchParams.get('id')];
    return send('application/json', JSON.stringify(version ? { resultCount: 1, results: [{ version }] } : { resultCount: 0, results: [] }));
  }
  const headers = JSON.stringify(req.headers).replace(/</g, '\\u003c');
  return send('text/html', `<!doctype html><script type="application/json" id="headers">${headers}</script>`,
    url.pathname === '/quiet' ? {} : { 'accept-ch': ASKED_HINT, 'critical-ch': ASKED_HINT });
};
const server = http.createServer(handle);
const pages = https.createServer({
  cert: readFileSync(path.join(tlsDir, 'loopback.crt')), key: readFileSync(path.join(tlsDir, 'loopback.key')),
}, handle);
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
await new Promise((resolve) => pages.listen(0, '127.0.0.1', resolve));
const sources = `http://127.0.0.1:${server.address().port}`;
const origin = (host) => `https://${host}:${pages.address().port}`;
const sourceEnvironment = {
  VESMARA_CHROME_VERSIONS_URL: `${sources}/chrome`,
  VESMARA_EDGE_DESKTOP_RELEASE_NOTES_URL: `${sources}/edge-desktop`,
  VESMARA_EDGE_MOBILE_RELEASE_NOTES_URL: `${sources}/edge-mobile`,
  VESMARA_APP_STORE_LOOKUP_URL: `${sources}/lookup`,
};
// The sources answer from this process, so the commands that ask them must
// not block it.
const askingSources = (...args) => new Promise((resolve, reject) => {
  execFile(path.join(binDir, 'vesmara-cli'), args, { env: { ...env, ...sourceEnvironment }, encoding: 'utf8' },
    (error, stdout, stderr) => (error ? reject(new Error(`vesmara-cli ${args.join(' ')}: ${error.message}\n${stderr}`)) : resolve(stdout)));
});

const GLOBAL_HOST = 'edge-desktop.vesmara.test'; // no entry: the global setting
const SITE_HOST = 'chrome-mac.vesmara.test';
const EDITED_HOST = 'edited.vesmara.test';
const QUIET_HOST = 'quiet.vesmara.test'; // the global setting, a site that asks for no hint
const HOSTS = [GLOBAL_HOST, SITE_HOST, EDITED_HOST];

const presets = () => JSON.parse(cli('presets', 'list', '--json'));
const sentBy = (name) => {
  const preset = presets().find((p) => p.name === name);
  assert.ok(preset, `a preset ${name}`);
  return preset.filledUserAgent ?? preset.userAgent;
};

// The global setting and a site entry from presets, and an entry whose
// user agent was edited by hand.
run('vesmara-extension', ['--register', '--browser', 'chromium', '--user-data-dir', profile]);
const edgeBefore = sentBy('Microsoft Edge 144 (macOS)');
const chromeBefore = sentBy('Google Chrome 144 (macOS)');
cli('global', 'set', '--preset', 'Microsoft Edge 144 (macOS)', '--viewport', 'desktop');
cli('sites', 'add', SITE_HOST, '--preset', 'Google Chrome 144 (macOS)');
cli('sites', 'add', EDITED_HOST, '--user-agent', `${chromeBefore} Edited`);

const context = await launchChromiumWithExtension(chromium, {
  chromiumPath, profile, extensionDir, env,
  resolve: ['*.vesmara.test'],
  args: ['--ignore-certificate-errors'],
});

// What a page of the host was sent and shows of itself.
async function seenAt(page, host, pathname = '/hints') {
  await page.goto(`${origin(host)}${pathname}`);
  const seen = await page.evaluate(async () => ({
    headers: JSON.parse(document.getElementById('headers').textContent),
    userAgent: navigator.userAgent,
    fullVersionList: (await navigator.userAgentData.getHighEntropyValues(['fullVersionList'])).fullVersionList,
  }));
  log(`${host}: ${seen.headers['user-agent']}\n    asked for: ${seen.headers['sec-ch-ua-full-version-list'] ?? '(not sent)'}` +
    `\n    in the page: ${seen.fullVersionList.map((b) => `${b.brand} ${b.version}`).join(', ')}`);
  return seen;
}

let failed = false;
try {
  const worker = await extensionWorker(context);
  const pageConfigs = () => worker.evaluate(async () => (await chrome.storage.local.get('pageConfigs')).pageConfigs);
  const inForce = async () => {
    const kept = await pageConfigs();
    const userAgentOf = (config) => kept?.configs?.[config]?.userAgent;
    return { global: userAgentOf(kept?.global), site: userAgentOf(kept?.sites?.find((s) => s.domain === SITE_HOST)?.config) };
  };
  await eventually('the extension has the settings', async () => (await inForce()).global === edgeBefore);
  const page = await context.newPage();
  assert.equal((await seenAt(page, GLOBAL_HOST)).headers['user-agent'], edgeBefore, 'before the update: Edge 144');

  // The update, while the browser runs.
  await askingSources('updates', 'check');
  const applied = JSON.parse(await askingSources('updates', 'apply', '--all', '--json'));
  const followed = applied.settingsThatFollowed.map((s) => s.name);
  assert.deepEqual(followed.sort(), ['All sites', SITE_HOST].sort(), 'the settings from presets followed, the edited one did not');
  const edgeAfter = sentBy('Microsoft Edge 150 (macOS)');
  const chromeAfter = sentBy('Google Chrome 150 (macOS)');
  assert.match(edgeAfter, /Chrome\/150\.0\.0\.0 Safari\/537\.36 Edg\/150\.0\.0\.0$/);
  assert.match(chromeAfter, /Chrome\/150\.0\.0\.0 Safari\/537\.36$/);

  await eventually('the extension has the updated settings', async () => {
    const now = await inForce();
    return now.global === edgeAfter && now.site === chromeAfter;
  }, 30000);
  // Each page twice: the first load of a site that never asked before may
  // go without the hint.
  const seen = {};
  const first = {};
  for (const host of HOSTS) {
    first[host] = await seenAt(page, host);
    seen[host] = await seenAt(page, host);
  }

  // The whole build the source reported for the preset in force, where the
  // site asked for it and in the page alike; never the reduced 150.0.0.0,
  // an estimate, or a build of another platform.
  const expected = [
    { host: GLOBAL_HOST, userAgent: edgeAfter, brand: 'Microsoft Edge', build: REPORTED.edgeDesktop },
    { host: SITE_HOST, userAgent: chromeAfter, brand: 'Google Chrome', build: REPORTED.chromeMac },
  ];
  for (const { host, userAgent, brand, build } of expected) {
    const { headers, userAgent: inPage, fullVersionList } = seen[host];
    assert.equal(headers['user-agent'], userAgent, `${host}: the header carries the new version`);
    assert.equal(inPage, userAgent, `${host}: and the page`);
    const inList = Object.fromEntries(fullVersionList.map((b) => [b.brand, b.version]));
    assert.equal(inList[brand], build, `${host}: getHighEntropyValues gives ${brand} the build the source reported`);
    if (brand === 'Google Chrome') assert.equal(inList.Chromium, build, `${host}: Chrome's Chromium is its own build`);
    else assert.match(inList.Chromium ?? '', /^150\.0\.[1-9]\d*\.\d+$/, `${host}: Chromium a build of 150`);
    assert.deepEqual(brandVersions(headers['sec-ch-ua-full-version-list']), inList,
      `${host}: the ${ASKED_HINT} the site asked for says what the page says`);
    assert.deepEqual(first[host].fullVersionList, fullVersionList, `${host}: the page has the build at once`);
    const firstSent = first[host].headers['sec-ch-ua-full-version-list'];
    if (host === GLOBAL_HOST) assert.deepEqual(brandVersions(firstSent), inList, `${host} asked before the update: the first page after it has the hint`);
    else assert.ok(firstSent === undefined || firstSent === headers['sec-ch-ua-full-version-list'], `${host}: the first page has the hint or none: ${firstSent}`);
  }
  // A site that did not ask gets no hint, as from the browser itself.
  const quiet = await seenAt(page, QUIET_HOST, '/quiet');
  assert.equal(quiet.headers['user-agent'], edgeAfter);
  assert.equal(quiet.headers['sec-ch-ua-full-version-list'], undefined, 'no hint for a site that did not ask');
  assert.equal(quiet.headers['sec-ch-ua-platform-version'], undefined);
  // The entry edited by hand kept its text, and so its version.
  assert.equal(seen[EDITED_HOST].headers['user-agent'], `${chromeBefore} Edited`);
  assert.equal(seen[EDITED_HOST].userAgent, `${chromeBefore} Edited`);
  log('the updated versions and their builds reach the pages');
} catch (error) {
  failed = true;
  console.error(error);
} finally {
  await context.close().catch(() => {});
  server.close();
  pages.close();
  rmSync(tmp, { recursive: true, force: true });
}
log(failed ? 'FAILED' : 'passed');
process.exit(failed ? 1 : 0);
