// The extension's own logic, without a browser: reading the host's
// settings, matching sites, the header rules, the navigator values that go
// with a user agent, the zoom for a viewport class, and that the ids in the
// manifests, the host and the scripts agree.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { readFileSync, readdirSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import path from 'node:path';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const resources = path.join(root, 'webextension');
const lib = (name) => import(path.join(resources, 'lib', name));

const { normaliseDomain, readSettings, checkedSettings, describeProblem, effectiveSetting, serialiseSiteSettings, parseSiteSettings } =
  await lib('settings.js');
const { navigatorProfile, requestHeaderChanges, deviceSurface, askedHintValues, CLIENT_HINT_HEADERS } = await lib('profile.js');
const { hintOrigins, MAX_HINT_ORIGINS } = await lib('hints.js');
const { buildRules, planRules, ruleLimits, fallbackConfigs, pageConfig, tabOwnRules, tabRules } = await lib('rules.js');
const { knownVersions, fullVersion, SHIPPED_VERSIONS } = await lib('versions.js');
const { zoomFor, RANGE } = await lib('viewport.js');
const {
  describeHostError, HOST_NAME, HostConnection, HostMismatchError, HostRefusalError, checkedChange, requestSettings, sendOnce,
  siteListFingerprint, saveSiteList, saveContainerList,
} = await lib('host.js');

const SAFARI_IOS = 'Mozilla/5.0 (iPhone; CPU iPhone OS 18_5 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/18.5 Mobile/15E148 Safari/604.1';
const CHROME_MAC = 'Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/144.0.0.0 Safari/537.36';
const EDGE_WIN = 'Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/144.0.0.0 Safari/537.36 Edg/144.0.3719.92';
const CHROME_ANDROID = 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/145.0.0.0 Mobile Safari/537.36';
const CHROMIUM_156 = 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/156.0.0.0 Safari/537.36';
const FIREFOX_WIN = 'Mozilla/5.0 (Windows NT 10.0; Win64; x64; rv:140.0) Gecko/20100101 Firefox/140.0';
const CHROME_IOS = 'Mozilla/5.0 (iPhone; CPU iPhone OS 18_5 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) CriOS/145.0.7632.41 Mobile/15E148 Safari/604.1';

test('what the user typed as a domain is reduced to a host name', () => {
  const cases = {
    'HTTPS://Www.Example.COM:8443/path/x?q=1#f': 'www.example.com',
    'example.com.': 'example.com',
    '*.example.com': 'example.com',
    '.example.com': 'example.com',
    '  example.com/  ': 'example.com',
    'user:pw@example.com/x': 'example.com',
    '127.0.0.1:8080': '127.0.0.1',
    'LOCALHOST': 'localhost',
    'bücher.de': 'xn--bcher-kva.de',
    'http://[::1]:80/': '[::1]',
    '': '',
    'https://': '',
    'exa mple.com': '',
    'a.123': '',
    'a.0x1f': '',
    'xn--a.com': '',
    'xn--bcher-kva.de': 'xn--bcher-kva.de',
    '1.2.3': '1.2.0.3',
    '-a.com': '-a.com',
    'a_b.example': 'a_b.example',
  };
  for (const [typed, host] of Object.entries(cases)) assert.equal(normaliseDomain(typed), host, typed);
});

test('a site entry covers its domain and the names under it, the most specific wins, the global covers the rest', () => {
  const settings = readSettings({
    userAgent: 'Global/1',
    globalViewport: 'Tablet',
    siteSettings: JSON.stringify([
      { domain: 'https://Example.com/', userAgent: 'Site/1', viewport: 'Mobile' },
      { domain: 'deep.example.com', userAgent: 'Deep/1' },
      { domain: 'localhost', userAgent: 'Local/1', viewport: '' },
      { domain: 'quiet.org', userAgent: '' },
      { domain: 'EXAMPLE.com', userAgent: 'Duplicate/1' },
    ]),
    autoRefreshEnabled: 'true',
  });
  assert.equal(settings.autoRefresh, true);
  const pick = (host) => {
    const { userAgent, viewport } = effectiveSetting(settings, host);
    return [userAgent, viewport];
  };
  assert.deepEqual(pick('example.com'), ['Site/1', 'Mobile']);
  assert.deepEqual(pick('www.example.com'), ['Site/1', 'Mobile']);
  assert.deepEqual(pick('a.deep.example.com'), ['Deep/1', ''], 'a site entry decides the viewport too');
  assert.deepEqual(pick('notexample.com'), ['Global/1', 'Tablet']);
  assert.deepEqual(pick('localhost'), ['Local/1', '']);
  assert.deepEqual(pick('127.0.0.1'), ['Global/1', 'Tablet'], 'another name of the same machine is another site');
  assert.deepEqual(pick('quiet.org'), ['', ''], 'an empty user agent on a site means the browser\'s own, not the global one');
});

test('a site list that does not read is no list at all', () => {
  const bad = [
    'not json',
    '{"domain":"a","userAgent":"b"}',
    '[{"domain":"a","userAgent":"b"},{"domain":"c"}]',
    '[{"domain":"a","userAgent":"b","viewport":"mobile"}]',
    '[{"domain":"a","userAgent":7}]',
  ];
  for (const text of bad) assert.deepEqual(readSettings({ siteSettings: text }).sites, [], text);
  assert.deepEqual(readSettings({}), {
    userAgent: '', globalViewport: '', sites: [], siteList: [], containers: [], containerList: [], autoRefresh: false,
  });
  assert.equal(readSettings({ globalViewport: 'desktop' }).globalViewport, '', 'only the capitalised raw values are viewports');
});

test('the site list is written as the app writes it and survives the host\'s backslash removal', () => {
  const list = [
    { domain: 'https://example.com/', userAgent: 'Mozilla/5.0 (X)', viewport: 'Mobile' },
    { domain: 'b.org', userAgent: 'B/2', viewport: '' },
  ];
  const text = serialiseSiteSettings(list);
  assert.equal(text, '[{"domain":"https:\\/\\/example.com\\/","userAgent":"Mozilla\\/5.0 (X)","viewport":"Mobile"},{"domain":"b.org","userAgent":"B\\/2"}]');
  assert.deepEqual(parseSiteSettings(text.replace(/\\/g, '')), list);
});

test('the navigator values follow the browser the user agent names', () => {
  const safari = navigatorProfile(SAFARI_IOS);
  assert.equal(safari.platform, 'iPhone');
  assert.equal(safari.vendor, 'Apple Computer, Inc.');
  assert.equal(safari.appVersion, SAFARI_IOS.slice('Mozilla/'.length));
  assert.equal(safari.clientHints, null, 'Safari has no client hints');
  assert.equal(navigatorProfile(CHROME_IOS).clientHints, null, 'nor has any browser on iOS');

  const chrome = navigatorProfile(CHROME_MAC);
  assert.equal(chrome.platform, 'MacIntel');
  assert.equal(chrome.vendor, 'Google Inc.');
  assert.deepEqual(chrome.clientHints.brands.map((b) => `${b.brand} ${b.version}`).sort(),
    ['Chromium 144', 'Google Chrome 144', chrome.clientHints.brands.find((b) => b.brand.startsWith('Not')).brand + ' ' +
      chrome.clientHints.brands.find((b) => b.brand.startsWith('Not')).version].sort());
  assert.equal(chrome.clientHints.platform, 'macOS');
  assert.equal(chrome.clientHints.mobile, false);
  assert.match(chrome.clientHints.uaFullVersion, /^144\.0\.[1-9]\d*\.\d+$/, 'a build number, not the reduced 144.0.0.0');

  const edge = navigatorProfile(EDGE_WIN).clientHints;
  assert.ok(edge.brands.some((b) => b.brand === 'Microsoft Edge' && b.version === '144'));
  assert.ok(edge.fullVersionList.some((b) => b.brand === 'Microsoft Edge' && b.version === '144.0.3719.92'));
  assert.equal(edge.platform, 'Windows');
  assert.equal(navigatorProfile(EDGE_WIN).platform, 'Win32');

  const android = navigatorProfile(CHROME_ANDROID);
  assert.equal(android.clientHints.mobile, true);
  assert.equal(android.clientHints.platform, 'Android');
  assert.equal(android.clientHints.model, 'Pixel 8');
  assert.equal(android.platform, 'Linux armv8l');

  const firefox = navigatorProfile(FIREFOX_WIN);
  assert.equal(firefox.vendor, '');
  assert.equal(firefox.productSub, '20100101');
  assert.equal(firefox.appVersion, '5.0 (Windows)');
  assert.equal(firefox.clientHints, null);
});

test('the whole versions published beside reduced user agents reach the full-version hints', () => {
  const chromeMac = 'Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/150.0.0.0 Safari/537.36';
  const edgeMac = `${chromeMac} Edg/150.0.0.0`;
  const known = knownVersions({
    userAgents: [chromeMac, edgeMac],
    fullVersions: [
      { userAgent: chromeMac, fullVersion: '150.0.7820.55' },
      { userAgent: edgeMac, fullVersion: '150.0.3600.41' },
      { userAgent: chromeMac, fullVersion: '151.0.1.1' }, // not the major the user agent gives
      { userAgent: 'Mozilla/5.0 Firefox/140.0', fullVersion: '140.0.1.1' },
      { userAgent: chromeMac, fullVersion: 'x' },
    ],
  });
  assert.deepEqual({ chrome: known.chrome, edge: known.edge }, { chrome: { 150: '150.0.7820.55' }, edge: { 150: '150.0.3600.41' } });
  assert.equal(fullVersion('chrome', 150, '150.0.0.0', known), '150.0.7820.55');
  const edge = navigatorProfile(edgeMac, known).clientHints;
  assert.equal(edge.uaFullVersion, '150.0.3600.41');
  assert.deepEqual(edge.fullVersionList.filter((b) => !b.brand.startsWith('Not')).map((b) => `${b.brand} ${b.version}`).sort(),
    ['Chromium 150.0.7820.55', 'Microsoft Edge 150.0.3600.41']);
});

test('the full-version hints take the build of the preset in use, not another platform\'s of the same major', () => {
  // As the version sources report them: each platform's build differs, and
  // the iOS user agents carry theirs in the text.
  const chromeMac = 'Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/150.0.0.0 Safari/537.36';
  const edgeMac = `${chromeMac} Edg/150.0.0.0`;
  const chromeAndroid = 'Mozilla/5.0 (Linux; Android 10; K) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/150.0.0.0 Mobile Safari/537.36';
  const edgeAndroid = `${chromeAndroid} EdgA/150.0.0.0`;
  const chromeIos = 'Mozilla/5.0 (iPhone; CPU iPhone OS 18_5 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) CriOS/150.0.7820.70 Mobile/15E148 Safari/604.1';
  const edgeIos = 'Mozilla/5.0 (iPhone; CPU iPhone OS 18_5 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/18.0 EdgiOS/150.0.3600.52 Mobile/15E148 Safari/605.1.15';
  const presets = [
    { userAgent: chromeIos, fullVersion: '150.0.7820.70' },
    { userAgent: edgeIos, fullVersion: '150.0.3600.52' },
    { userAgent: chromeMac, fullVersion: '150.0.7820.55' },
    { userAgent: edgeMac, fullVersion: '150.0.3600.41' },
    { userAgent: chromeAndroid, fullVersion: '150.0.7820.60' },
    { userAgent: edgeAndroid, fullVersion: '150.0.3600.50' },
  ];
  const named = (hints) => Object.fromEntries(hints.fullVersionList.filter((b) => !b.brand.startsWith('Not')).map((b) => [b.brand, b.version]));
  const cases = [
    // [user agent in use, presets published (by index), expected brands]
    [chromeMac, [0, 1, 2, 3, 4, 5], { Chromium: '150.0.7820.55', 'Google Chrome': '150.0.7820.55' }],
    [edgeMac, [0, 1, 2, 3, 4, 5], { Chromium: '150.0.7820.55', 'Microsoft Edge': '150.0.3600.41' }],
    [chromeAndroid, [0, 1, 2, 3, 4, 5], { Chromium: '150.0.7820.60', 'Google Chrome': '150.0.7820.60' }],
    [edgeAndroid, [0, 1, 2, 3, 4, 5], { Chromium: '150.0.7820.60', 'Microsoft Edge': '150.0.3600.50' }],
    // An Edge on macOS whose Chrome preset is not published: the Android
    // Chrome build before the iOS one.
    [edgeMac, [0, 1, 3, 4], { Chromium: '150.0.7820.60', 'Microsoft Edge': '150.0.3600.41' }],
    // A user agent edited by hand is no preset's: a build for its platform.
    [chromeMac.replace('10_15_7', '14_0'), [0, 1, 2, 3, 4, 5], { Chromium: '150.0.7820.55', 'Google Chrome': '150.0.7820.55' }],
    // Only iOS builds known: one of them rather than an estimate.
    [chromeMac, [0, 1], { Chromium: '150.0.7820.70', 'Google Chrome': '150.0.7820.70' }],
  ];
  for (const [inUse, published, expected] of cases) {
    const list = published.map((index) => presets[index]);
    const known = knownVersions({ userAgents: list.map((p) => p.userAgent), fullVersions: list });
    const hints = navigatorProfile(inUse, known).clientHints;
    assert.deepEqual(named(hints), expected, `${inUse} with presets ${published}`);
    const brand = Object.keys(expected).find((b) => b !== 'Chromium');
    assert.equal(hints.uaFullVersion, expected[brand], `${inUse}: uaFullVersion`);
  }
});

test('full-version hints carry a real build of the user agent\'s major version', () => {
  const presets = [CHROME_IOS, 'Mozilla/5.0 (Macintosh) Chrome/146.0.7680.40 Safari/537.36',
    'Mozilla/5.0 (Macintosh) Chrome/146.0.7680.31 Safari/537.36', 'Mozilla/5.0 (Windows NT 10.0) Chrome/144.0.0.0 Safari/537.36 Edg/144.0.0.0'];
  const known = knownVersions({ userAgents: presets, ownBrands: [{ brand: 'Chromium', version: '156.0.8078.149' }, { brand: 'Not:A-Brand', version: '8.0.0.0' }] });
  assert.deepEqual({ chrome: known.chrome, edge: known.edge }, { chrome: { 145: '145.0.7632.41', 146: '146.0.7680.40', 156: '156.0.8078.149' }, edge: {} },
    'the newest build of each major version; reduced versions and grease brands say nothing');
  const cases = [
    // [family, major, version in the user agent, expected]
    ['chrome', 146, '146.0.0.0', '146.0.7680.40'],
    ['chrome', 146, '146.0.7680.75', '146.0.7680.75'],
    ['chrome', 156, '156.0.0.0', '156.0.8078.149'],
    ['chrome', 131, '131.0.0.0', SHIPPED_VERSIONS.chrome[131]],
    ['edge', 144, '144.0.3719.92', '144.0.3719.92'],
  ];
  for (const [family, major, fromUserAgent, expected] of cases)
    assert.equal(fullVersion(family, major, fromUserAgent, known), expected, `${family} ${fromUserAgent}`);
  // No source knows the major version: an estimate near the known builds,
  // of that major version and with a build number.
  const estimate = fullVersion('chrome', 150, '150.0.0.0', known).split('.').map(Number);
  assert.equal(estimate[0], 150);
  assert.ok(estimate[2] > 7680 && estimate[2] < 8078, estimate.join('.'));

  const hints = navigatorProfile(CHROMIUM_156.replace('X11; Linux x86_64', 'Windows NT 10.0; Win64; x64'), known).clientHints;
  assert.equal(hints.uaFullVersion, '156.0.8078.149');
  assert.deepEqual(hints.fullVersionList.filter((b) => !b.brand.startsWith('Not')).map((b) => `${b.brand} ${b.version}`).sort(),
    ['Chromium 156.0.8078.149', 'Google Chrome 156.0.8078.149']);
  const edge = navigatorProfile(EDGE_WIN, known).clientHints;
  assert.equal(edge.uaFullVersion, '144.0.3719.92', 'Edge\'s own version for its brand');
  assert.match(edge.fullVersionList.find((b) => b.brand === 'Chromium').version, /^144\.0\.[1-9]\d*\.\d+$/, 'a Chrome build for Chromium');
  // The headers name the same major versions as the page's brands.
  const header = requestHeaderChanges(navigatorProfile(EDGE_WIN, known)).find((c) => c.header === 'sec-ch-ua').value;
  for (const { brand, version } of edge.brands) assert.ok(header.includes(`"${brand}";v="${version}"`), header);
});

test('phones and tablets show touch, and a portrait screen when the page is laid out for them', () => {
  assert.equal(deviceSurface(CHROME_MAC, ''), null);
  assert.equal(deviceSurface(CHROME_MAC, 'Desktop'), null);
  assert.deepEqual(deviceSurface(CHROME_ANDROID, ''), { touch: true, touchPoints: 5, screen: null }, 'a phone asking for desktop pages keeps its touch screen');
  assert.deepEqual(deviceSurface(SAFARI_IOS, 'Mobile').screen, { width: 390, height: 844 });
  assert.deepEqual(deviceSurface(CHROME_ANDROID, 'Mobile').screen, { width: 412, height: 915 });
  assert.deepEqual(deviceSurface(CHROME_MAC, 'Tablet'), { touch: true, touchPoints: 5, screen: { width: 800, height: 1280 } });
  for (const viewport of ['Mobile', 'Tablet']) {
    const { screen } = deviceSurface(SAFARI_IOS, viewport);
    assert.ok(screen.height > screen.width, `${viewport}: portrait`);
  }
  assert.deepEqual(pageConfig(SAFARI_IOS).device.screens.Mobile, deviceSurface(SAFARI_IOS, 'Mobile').screen, 'the page script gets the sizes');
});

test('the brand list carries the grease brand a Chromium browser of that version sends', () => {
  // Chromium 156 itself sends: "Not:A-Brand";v="8", "Chromium";v="156"
  // (a "Chrome/" user agent stands for Google Chrome, which adds its own brand).
  const header = requestHeaderChanges(navigatorProfile(CHROMIUM_156)).find((c) => c.header === 'sec-ch-ua');
  const brands = header.value.split(', ');
  assert.equal(brands.length, 3);
  assert.ok(brands.includes('"Not:A-Brand";v="8"'), header.value);
  assert.ok(brands.includes('"Chromium";v="156"'), header.value);
  assert.ok(brands.includes('"Google Chrome";v="156"'), header.value);
});

test('client hints are set to match a Chromium user agent and removed for any other', () => {
  const chrome = Object.fromEntries(requestHeaderChanges(navigatorProfile(CHROME_MAC)).map((c) => [c.header, c]));
  assert.equal(chrome['user-agent'].value, CHROME_MAC);
  assert.match(chrome['sec-ch-ua'].value, /"Google Chrome";v="144"/);
  assert.equal(chrome['sec-ch-ua-platform'].value, '"macOS"');
  assert.equal(chrome['sec-ch-ua-mobile'].value, '?0');
  assert.equal(chrome['sec-ch-ua-platform-version'].operation, 'remove', 'hints a site did not ask for are not invented');

  const safari = requestHeaderChanges(navigatorProfile(SAFARI_IOS));
  assert.deepEqual(safari.filter((c) => c.header !== 'user-agent').map((c) => [c.header, c.operation]),
    CLIENT_HINT_HEADERS.map((h) => [h, 'remove']));
});

// A small model of how the browser picks the rules for a request, enough
// for the conditions the rules use.
function covers(domains, host) {
  return domains.some((d) => host === d || host.endsWith(`.${d}`));
}
// An initiator of null is an opaque one (a document of no origin of its
// own): no domain list names it.
function matches(condition, { host, initiator, type, url = `https://${host}/`, tabId = -1 }) {
  if (condition.regexFilter && !new RegExp(condition.regexFilter).test(url)) return false;
  if (condition.urlFilter) {
    const filter = condition.urlFilter;
    assert.match(filter, /^\|[^*^|]+$/, 'the model knows address filters anchored at the start');
    if (!url.startsWith(filter.slice(1))) return false;
  }
  if (condition.tabIds && !condition.tabIds.includes(tabId)) return false;
  if (condition.resourceTypes && !condition.resourceTypes.includes(type)) return false;
  if (condition.excludedResourceTypes && condition.excludedResourceTypes.includes(type)) return false;
  if (condition.requestDomains && !covers(condition.requestDomains, host)) return false;
  if (condition.excludedRequestDomains && covers(condition.excludedRequestDomains, host)) return false;
  if (condition.initiatorDomains && !(initiator && covers(condition.initiatorDomains, initiator))) return false;
  if (condition.excludedInitiatorDomains && initiator && covers(condition.excludedInitiatorDomains, initiator)) return false;
  return true;
}
function headerChanges(rules, request, header) {
  return rules.filter((rule) => matches(rule.condition, request))
    .flatMap((rule) => (rule.action.requestHeaders ?? []).filter((h) => h.header === header))
    .map((h) => (h.operation === 'set' ? h.value : h.operation));
}
const userAgentsFor = (rules, request) => headerChanges(rules, request, 'user-agent');
// What a header ends up as where several rules match: the highest priority
// change wins, and an allow rule sets aside every rule below it.
function decidedHeader(rules, request, header) {
  const matching = rules.filter((rule) => matches(rule.condition, request)).sort((a, b) => b.priority - a.priority);
  for (const rule of matching) {
    if (rule.action.type === 'allow') return 'own';
    const change = (rule.action.requestHeaders ?? []).find((h) => h.header === header);
    if (change) return change.operation === 'set' ? change.value : change.operation;
  }
  return 'own';
}

test('exactly one rule decides the user agent of every request, documents by their host, the rest by their document', () => {
  const settings = readSettings({
    userAgent: 'Global/1',
    siteSettings: JSON.stringify([
      { domain: 'example.com', userAgent: 'Site/1' },
      { domain: 'deep.example.com', userAgent: 'Deep/1' },
      { domain: 'quiet.org', userAgent: '' },
      { domain: 'http://[::1]:8080/', userAgent: 'Six/1' },
    ]),
  });
  const rules = buildRules(settings, { responseHeaderConditions: true });
  const ids = rules.map((r) => r.id);
  assert.equal(new Set(ids).size, ids.length, 'rule ids are unique');

  const cases = [
    [{ host: 'example.com', type: 'main_frame', initiator: 'other.net' }, ['Site/1']],
    [{ host: 'www.example.com', type: 'sub_frame', initiator: 'example.com' }, ['Site/1']],
    [{ host: 'x.deep.example.com', type: 'main_frame' }, ['Deep/1']],
    [{ host: 'other.net', type: 'main_frame' }, ['Global/1']],
    [{ host: 'quiet.org', type: 'main_frame' }, []],
    // what a page asks for carries its page's user agent, wherever it goes
    [{ host: 'cdn.net', type: 'script', initiator: 'deep.example.com' }, ['Deep/1']],
    [{ host: 'example.com', type: 'image', initiator: 'other.net' }, ['Global/1']],
    [{ host: 'cdn.net', type: 'xmlhttprequest', initiator: 'quiet.org' }, []],
    [{ host: 'cdn.net', type: 'websocket', initiator: 'www.example.com' }, ['Site/1']],
    // an address in brackets is a host the rules name too
    [{ host: '[::1]', type: 'main_frame' }, ['Six/1']],
    [{ host: 'cdn.net', type: 'script', initiator: '[::1]' }, ['Six/1']],
  ];
  for (const [request, expected] of cases) assert.deepEqual(userAgentsFor(rules, request), expected, JSON.stringify(request));

  // Client hints: set only on secure addresses (loopback counts), by one rule.
  const chrome = buildRules(readSettings({ userAgent: CHROME_MAC }));
  const hints = (request) => headerChanges(chrome, request, 'sec-ch-ua');
  assert.equal(hints({ host: 'a.com', type: 'main_frame', url: 'https://a.com/' }).length, 1);
  assert.match(hints({ host: 'a.com', type: 'script', initiator: 'a.com', url: 'https://cdn.com/x.js' })[0], /"Google Chrome";v="144"/);
  assert.deepEqual(hints({ host: 'localhost', type: 'main_frame', url: 'http://localhost:8080/' }).length, 1);
  assert.deepEqual(hints({ host: 'a.com', type: 'main_frame', url: 'http://a.com/' }), [], 'none over plain http');
  assert.deepEqual(hints({ host: 'localhost.a.com', type: 'main_frame', url: 'http://localhost.a.com/' }), []);
  assert.deepEqual(headerChanges(chrome, { host: 'a.com', type: 'main_frame', url: 'http://a.com/' }, 'sec-ch-ua-model'), ['remove']);

  // The document rules hand the page its values; the workers marker needs no user agent.
  const documentRule = rules.find((r) => matches(r.condition, { host: 'example.com', type: 'main_frame' }) &&
    r.action.requestHeaders);
  const timing = documentRule.action.responseHeaders.find((h) => h.header === 'server-timing');
  const config = JSON.parse(decodeURIComponent(/^vesmara;desc="(.*)"$/.exec(timing.value)[1]));
  assert.equal(config.userAgent, 'Site/1');
  assert.ok(rules.some((r) => r.condition.excludedResponseHeaders), 'documents without a policy header are marked');
  assert.ok(!buildRules(settings, {}).some((r) => r.condition.excludedResponseHeaders));

  assert.deepEqual(buildRules(readSettings({})), [], 'nothing set, nothing changed');
  assert.deepEqual(buildRules(readSettings({ globalViewport: 'Mobile' })), [], 'a viewport alone needs no header rule');
});

test('documents are marked for the workers only where they get values', () => {
  const sites = JSON.stringify([
    { domain: 'named.com', userAgent: 'Site/1' },
    { domain: 'quiet.named.com', userAgent: '' },
    { domain: 'quiet.org', userAgent: '' },
    { domain: 'deep.quiet.org', userAgent: 'Deep/1' },
  ]);
  const cases = [
    // [global user agent, host, marked]
    ['', 'named.com', true],
    ['', 'www.named.com', true],
    ['', 'quiet.named.com', false],
    ['', 'deep.quiet.org', true],
    ['', 'quiet.org', false],
    ['', 'other.net', false],
    ['Global/1', 'other.net', true],
    ['Global/1', 'quiet.org', false],
    ['Global/1', 'quiet.named.com', false],
    ['Global/1', 'named.com', true],
  ];
  for (const [userAgent, host, marked] of cases) {
    const rules = buildRules(readSettings({ userAgent, siteSettings: sites }), { responseHeaderConditions: true });
    const marker = rules.find((rule) => rule.condition.excludedResponseHeaders);
    assert.equal(matches(marker.condition, { host, type: 'main_frame' }), marked, `${userAgent || 'no global'}: ${host}`);
    // Where it marks, a document rule hands over values too.
    const values = rules.filter((rule) => rule.action.responseHeaders?.some((h) => h.value.startsWith('vesmara;')) &&
      matches(rule.condition, { host, type: 'main_frame' }));
    if (marked) assert.equal(values.length, 1, host);
  }
});

test('requests of documents without an origin of their own carry their tab\'s user agent, and no other request changes', () => {
  const settings = readSettings({
    userAgent: 'Global/1',
    siteSettings: JSON.stringify([
      { domain: 'example.com', userAgent: 'Site/1' },
      { domain: 'quiet.org', userAgent: '' },
      { domain: 'same.net', userAgent: 'Global/1' },
      { domain: 'hinted.com', userAgent: CHROME_MAC },
    ]),
  });
  const tabs = [
    { tabId: 1, host: 'example.com', hosts: ['example.com', 'embed.net', 'www.example.com'] },
    { tabId: 2, host: 'quiet.org', hosts: ['quiet.org'] },
    { tabId: 3, host: 'other.net', hosts: ['other.net'] },
    { tabId: 4, host: 'same.net', hosts: ['same.net'] },
    { tabId: 5, host: 'hinted.com', hosts: ['hinted.com'] },
    { tabId: 6, host: '', hosts: [] },
  ];
  const perTab = tabRules(settings, tabs, { firstId: 100 });
  const rules = [...buildRules(settings, { responseHeaderConditions: true }), ...perTab];
  assert.equal(new Set(perTab.map((r) => r.id)).size, perTab.length);
  assert.ok(perTab.every((r) => r.id >= 100));
  // Tabs whose page the global rule already speaks for need none.
  assert.deepEqual([...new Set(perTab.map((r) => r.condition.tabIds[0]))], [1, 2, 5]);
  const cases = [
    // an opaque initiator: its tab's page
    [{ host: 'cdn.net', type: 'script', initiator: null, tabId: 1 }, 'Site/1'],
    [{ host: 'cdn.net', type: 'xmlhttprequest', initiator: null, tabId: 2 }, 'own'],
    [{ host: 'cdn.net', type: 'xmlhttprequest', initiator: null, tabId: 3 }, 'Global/1'],
    [{ host: 'cdn.net', type: 'xmlhttprequest', initiator: null, tabId: 4 }, 'Global/1'],
    [{ host: 'cdn.net', type: 'xmlhttprequest', initiator: null, tabId: 6 }, 'Global/1'],
    // outside a tab (a service worker's): as before
    [{ host: 'cdn.net', type: 'xmlhttprequest', initiator: null }, 'Global/1'],
    // every document that has a host keeps its own
    [{ host: 'cdn.net', type: 'script', initiator: 'embed.net', tabId: 1 }, 'Global/1'],
    [{ host: 'cdn.net', type: 'script', initiator: 'www.example.com', tabId: 1 }, 'Site/1'],
    [{ host: 'cdn.net', type: 'script', initiator: 'quiet.org', tabId: 2 }, 'own'],
    [{ host: 'embed.net', type: 'sub_frame', initiator: 'example.com', tabId: 1 }, 'Global/1'],
    [{ host: 'quiet.org', type: 'sub_frame', initiator: null, tabId: 1 }, 'own'],
  ];
  for (const [request, expected] of cases) assert.equal(decidedHeader(rules, request, 'user-agent'), expected, JSON.stringify(request));
  // Every header as on the requests of the tab's page itself, client hints
  // on secure addresses and elsewhere too.
  for (const { tabId, host } of tabs.slice(0, 5)) {
    for (const url of ['https://cdn.net/x.js', 'http://cdn.net/x.js']) {
      for (const header of ['user-agent', 'sec-ch-ua', 'sec-ch-ua-platform', 'sec-ch-ua-model']) {
        const request = { host: 'cdn.net', type: 'script', tabId, url };
        // (Over plain http the browser sends no client hints: removing them changes nothing.)
        const sent = (value) => (url.startsWith('http:') && header.startsWith('sec-ch-') && value === 'remove' ? 'own' : value);
        assert.equal(sent(decidedHeader(rules, { ...request, initiator: null }, header)), sent(decidedHeader(rules, { ...request, initiator: host }, header)),
          `${host} ${url} ${header}`);
      }
    }
  }
  assert.match(decidedHeader(rules, { host: 'cdn.net', type: 'script', initiator: null, tabId: 5 }, 'sec-ch-ua'), /"Google Chrome";v="144"/);
  assert.deepEqual(tabRules(readSettings({}), tabs), [], 'nothing set, nothing per tab');
});

// The response headers a document ends up with: every append of the rules
// above the highest allow rule that matches it.
function appendedResponse(rules, request) {
  const result = [];
  for (const rule of rules.filter((r) => matches(r.condition, request)).sort((a, b) => b.priority - a.priority)) {
    if (rule.action.type === 'allow') break;
    result.push(...(rule.action.responseHeaders ?? []).map((h) => h.value));
  }
  return result;
}

test('a tab\'s own setting decides every request of its tab, whatever the site, and nothing of the others\'', () => {
  const settings = readSettings({
    userAgent: 'Global/1', globalViewport: 'Tablet',
    siteSettings: JSON.stringify([
      { domain: 'example.com', userAgent: CHROME_MAC, viewport: 'Desktop' },
      { domain: 'bank.example', userAgent: '', own: true },
    ]),
  });
  const site = buildRules(settings, { responseHeaderConditions: true });
  const perTab = tabRules(settings, [{ tabId: 2, host: 'example.com', hosts: ['example.com'] }], { firstId: 100 });
  const own = tabOwnRules([{ tabId: 7, setting: { userAgent: SAFARI_IOS, viewport: 'Mobile' } },
    { tabId: 8, setting: { userAgent: '', viewport: '' } }], { responseHeaderConditions: true, firstId: 200 });
  const rules = [...site, ...perTab, ...own];
  assert.equal(new Set(rules.map((r) => r.id)).size, rules.length, 'rule ids are unique');
  const requests = [
    { host: 'example.com', type: 'main_frame' },
    { host: 'www.example.com', type: 'sub_frame', initiator: 'example.com' },
    { host: 'bank.example', type: 'main_frame' },
    { host: 'other.net', type: 'main_frame' },
    { host: 'cdn.net', type: 'script', initiator: 'example.com' },
    { host: 'cdn.net', type: 'xmlhttprequest', initiator: null },
    { host: 'cdn.net', type: 'websocket', initiator: 'bank.example' },
  ];
  for (const request of requests) {
    const label = JSON.stringify(request);
    assert.equal(decidedHeader(rules, { ...request, tabId: 7 }, 'user-agent'), SAFARI_IOS, `tab 7: ${label}`);
    assert.equal(decidedHeader(rules, { ...request, tabId: 7 }, 'sec-ch-ua'), 'remove', `tab 7 sends no Chrome hints: ${label}`);
    assert.equal(decidedHeader(rules, { ...request, tabId: 8 }, 'user-agent'), 'own', `tab 8 is the browser as it is: ${label}`);
    // Every other tab as without them.
    assert.equal(decidedHeader(rules, { ...request, tabId: 3 }, 'user-agent'), decidedHeader([...site, ...perTab], { ...request, tabId: 3 }, 'user-agent'), label);
  }
  assert.equal(decidedHeader(rules, { host: 'bank.example', type: 'main_frame', tabId: 3 }, 'user-agent'), 'own', 'the exception, in another tab');
  assert.equal(decidedHeader(rules, { host: 'other.net', type: 'main_frame', tabId: 3 }, 'user-agent'), 'Global/1');
  // The page values come once, the tab's, with its phone's screen and the
  // workers marker; nothing of the site's or the global setting's.
  for (const host of ['example.com', 'bank.example', 'other.net']) {
    const appended = appendedResponse(rules, { host, type: 'main_frame', tabId: 7 });
    const configs = appended.filter((value) => value.startsWith('vesmara;'));
    assert.equal(configs.length, 1, `${host}: ${appended.join(' | ')}`);
    assert.match(decodeURIComponent(configs[0]), /iPhone/);
    assert.deepEqual(appended.filter((value) => !value.startsWith('vesmara;')).sort(), ['vesmara-screen;desc="Mobile"', 'vesmara-workers;desc="1"'], host);
    assert.deepEqual(appendedResponse(rules, { host, type: 'main_frame', tabId: 8 }), [], `${host} in a tab of the browser's own`);
  }
  assert.deepEqual(tabOwnRules([]), []);
});

test('the hints a site asked for go to that origin alone, with the values of the identity in force there', () => {
  const EDGE_MAC = `${CHROME_MAC} Edg/144.0.0.0`;
  const settings = readSettings({
    userAgent: EDGE_MAC,
    siteSettings: JSON.stringify([
      { domain: 'shop.example', userAgent: CHROME_ANDROID },
      { domain: 'deep.shop.example', userAgent: CHROME_MAC },
      { domain: 'iphone.example', userAgent: SAFARI_IOS },
      { domain: 'bank.example', userAgent: '', own: true },
    ]),
  });
  const asked = hintOrigins({
    'https://shop.example': { hints: ['sec-ch-ua-full-version-list', 'sec-ch-ua-model'], at: 3 },
    'https://news.example:8443': { hints: ['sec-ch-ua-full-version-list'], at: 2 },
    'https://iphone.example': { hints: ['sec-ch-ua-full-version-list'], at: 1 },
    'https://bank.example': { hints: ['sec-ch-ua-full-version-list'], at: 1 },
    'http://insecure.example': { hints: ['sec-ch-ua-full-version-list'], at: 1 },
    'https://a.deep.shop.example': { hints: ['sec-ch-ua-full-version-list'], at: 0 },
  });
  assert.deepEqual(asked.map((o) => o.origin), ['https://shop.example', 'https://news.example:8443', 'https://iphone.example', 'https://bank.example',
    'https://a.deep.shop.example'],
    'newest first; a plain-http origin is none the browser gives hints to');
  const site = buildRules(settings, { responseHeaderConditions: true, hintOrigins: asked });
  const own = tabOwnRules([{ tabId: 7, setting: { userAgent: CHROME_MAC, viewport: '' }, hosts: ['news.example', 'cdn.example'] }],
    { hintOrigins: asked, firstId: 500 });
  const rules = [...site, ...own];
  assert.equal(new Set(rules.map((r) => r.id)).size, rules.length, 'rule ids are unique');
  const list = (userAgent) => askedHintValues(navigatorProfile(userAgent))['sec-ch-ua-full-version-list'];
  const LIST = 'sec-ch-ua-full-version-list';
  const cases = [
    // [request, header, what it ends up as]
    [{ host: 'shop.example', type: 'main_frame' }, LIST, list(CHROME_ANDROID)],
    [{ host: 'shop.example', type: 'main_frame' }, 'sec-ch-ua-model', `"${navigatorProfile(CHROME_ANDROID).clientHints.model}"`],
    [{ host: 'shop.example', type: 'main_frame' }, 'sec-ch-ua-platform-version', 'remove'],
    [{ host: 'shop.example', type: 'xmlhttprequest', initiator: 'shop.example' }, LIST, list(CHROME_ANDROID)],
    [{ host: 'news.example', url: 'https://news.example:8443/a', type: 'main_frame' }, LIST, list(EDGE_MAC)],
    // only to the origin that asked: not another port, scheme or name under it
    [{ host: 'news.example', type: 'main_frame' }, LIST, 'remove'],
    [{ host: 'news.example', url: 'http://news.example:8443/', type: 'main_frame' }, LIST, 'remove'],
    [{ host: 'www.shop.example', type: 'main_frame' }, LIST, 'remove'],
    [{ host: 'shop.example.evil', url: 'https://shop.example.evil/', type: 'main_frame' }, LIST, 'remove'],
    // nor from another site's page, nor from a name under it of another setting
    [{ host: 'shop.example', type: 'script', initiator: 'other.example' }, LIST, 'remove'],
    [{ host: 'shop.example', type: 'image', initiator: 'deep.shop.example' }, LIST, 'remove'],
    [{ host: 'shop.example', type: 'image', initiator: 'www.shop.example' }, LIST, list(CHROME_ANDROID)],
    // a browser without client hints sends none; a site of the browser's own gets its own
    [{ host: 'iphone.example', type: 'main_frame' }, LIST, 'remove'],
    [{ host: 'bank.example', type: 'main_frame' }, LIST, 'own'],
    // a name under an entry has the entry's setting
    [{ host: 'a.deep.shop.example', type: 'main_frame' }, LIST, list(CHROME_MAC)],
    // a tab of its own setting: its values, for the origins of its documents
    [{ host: 'news.example', url: 'https://news.example:8443/', type: 'main_frame', tabId: 7 }, LIST, list(CHROME_MAC)],
    [{ host: 'shop.example', type: 'main_frame', tabId: 7 }, LIST, 'remove'],
  ];
  for (const [request, header, expected] of cases)
    assert.equal(decidedHeader(rules, request, header), expected, `${JSON.stringify(request)} ${header}`);
  // The values are the page's: the same build in the header as in
  // getHighEntropyValues.
  const page = navigatorProfile(CHROME_ANDROID).clientHints.fullVersionList;
  for (const { brand, version } of page) assert.ok(list(CHROME_ANDROID).includes(`"${brand}";v="${version}"`), brand);

  // Without room, the settings keep theirs and the hints stay removed.
  const limits = { rules: buildRules(settings, { responseHeaderConditions: true }).length + 3, unsafe: 5000, regex: 1000 };
  const plan = planRules(settings, { responseHeaderConditions: true, limits, hintOrigins: asked });
  assert.deepEqual(plan.left, []);
  assert.deepEqual(plan.groups.filter((g) => g.hints).map((g) => g.hints), ['https://shop.example'], 'the newest that fits');
  assert.ok(MAX_HINT_ORIGINS * 2 <= 5000 / 4, 'all origins take a small part of the browser\'s rules');
});

// A setting of which some values cannot apply, and what is left of it.
test('a setting that cannot apply is left out with its reason, and every other one stays', () => {
  const good = [
    { domain: 'first.example', userAgent: SAFARI_IOS, viewport: 'Mobile' },
    { domain: 'last.example', userAgent: CHROME_MAC },
  ];
  const cases = [
    ['a line break (CR LF)', { domain: 'bad.example', userAgent: 'Mozilla/5.0 Chrome/199.0\r\nX-Evil: 1' }, 'bad.example', /line break/],
    ['a line feed', { domain: 'bad.example', userAgent: 'A\nB' }, 'bad.example', /line break/],
    ['a next-line character', { domain: 'bad.example', userAgent: 'A\u0085B' }, 'bad.example', /line break/],
    ['a line separator', { domain: 'bad.example', userAgent: 'A\u2028B' }, 'bad.example', /line break/],
    ['a NUL', { domain: 'bad.example', userAgent: 'A\u0000B' }, 'bad.example', /control character \(U\+0000\)/],
    ['a tab', { domain: 'bad.example', userAgent: 'A\tB' }, 'bad.example', /control character \(U\+0009\)/],
    ['a DEL', { domain: 'bad.example', userAgent: 'A\u007fB' }, 'bad.example', /control character \(U\+007F\)/],
    ['half a surrogate pair', { domain: 'bad.example', userAgent: 'A\ud83dB' }, 'bad.example', /broken character/],
    ['an unknown viewport', { domain: 'bad.example', userAgent: 'A/1', viewport: 'mobile' }, 'bad.example', /viewport “mobile”/],
    ['no host name', { domain: 'exa mple.com', userAgent: 'A/1' }, '“exa mple.com”', /domain does not give a host name/],
    ['an empty domain', { domain: '', userAgent: 'A/1' }, '“”', /domain/],
    ['a scheme alone', { domain: 'https://', userAgent: 'A/1' }, '“https://”', /domain/],
    ['a domain given twice', { domain: 'FIRST.example', userAgent: 'A/1' }, 'first.example', /earlier entry has the same domain/],
  ];
  for (const [what, entry, named, reason] of cases) {
    const list = [good[0], entry, good[1]];
    const { settings, problems } = checkedSettings({ userAgent: 'Global/1', siteSettings: JSON.stringify(list) });
    assert.deepEqual(settings.sites.map((site) => site.domain).sort(), ['first.example', 'last.example'], what);
    assert.equal(settings.userAgent, 'Global/1', what);
    assert.equal(problems.length, 1, what);
    assert.equal(problems[0].domain, named, what);
    assert.match(problems[0].reason, reason, what);
    assert.equal(describeProblem(problems[0]), `The setting for ${named} was skipped: ${problems[0].reason}.`, what);
    assert.deepEqual(settings.siteList, list.map((e) => ({ viewport: '', ...e })), `${what}: saved back as it was`);
    // What is left gives rules a browser takes: no header value with a line
    // break or NUL, and every configuration encodes.
    for (const rule of buildRules(settings, { responseHeaderConditions: true }))
      for (const header of [...rule.action.requestHeaders ?? [], ...rule.action.responseHeaders ?? []])
        assert.ok(!/[\0\r\n]/.test(header.value ?? ''), `${what}: ${header.header}`);
  }

  // The global setting is checked the same way, and alone.
  const global = checkedSettings({ userAgent: 'A\r\nB', globalViewport: 'Mobile', siteSettings: JSON.stringify(good) });
  assert.deepEqual([global.settings.userAgent, global.settings.globalViewport], ['', '']);
  assert.equal(global.settings.sites.length, 2);
  assert.deepEqual(global.problems.map(describeProblem), ['The setting for all sites was skipped: its user agent has a line break.']);
  const viewport = checkedSettings({ userAgent: 'A/1', globalViewport: 'sideways' });
  assert.match(describeProblem(viewport.problems[0]), /^The setting for all sites was skipped: its viewport “sideways”/);

  // A list that does not read at all is one problem, and is not saved over.
  const unreadable = checkedSettings({ userAgent: 'A/1', siteSettings: '[{"domain":"a.example"}]' });
  assert.deepEqual(unreadable.settings.sites, []);
  assert.equal(unreadable.settings.userAgent, 'A/1');
  assert.match(describeProblem(unreadable.problems[0]), /^The per-site list could not be read \(entry 1 is not a domain with a user agent\)/);
  assert.ok(unreadable.problems[0].list);
  assert.deepEqual(checkedSettings({ siteSettings: '[]' }).problems, []);
  assert.deepEqual(checkedSettings({}).problems, []);

  // Past the most entries the extension takes, the list's first ones apply.
  const long = Array.from({ length: 5 }, (_, i) => ({ domain: `s${i}.example`, userAgent: `A/${i}` }));
  const capped = checkedSettings({ siteSettings: JSON.stringify(long) }, { maxSites: 3 });
  assert.deepEqual(capped.settings.sites.map((site) => site.domain).sort(), ['s0.example', 's1.example', 's2.example']);
  assert.deepEqual(capped.problems.map(describeProblem),
    ['The per-site list has 5 entries, more than the 3 the extension takes: the 2 from s3.example on were skipped.']);
  assert.equal(describeProblem(checkedSettings({ siteSettings: JSON.stringify(long) }, { maxSites: 4 }).problems[0]),
    'The per-site list has 5 entries, more than the 4 the extension takes: the last one, s4.example, was skipped.');
  assert.equal(capped.settings.siteList.length, 5, 'saved back whole');

  // A value the host left out of its reply (too large for any reply) is
  // missing alone, and named; the rest applies.
  const leftOut = checkedSettings({
    globalViewport: 'Mobile', siteSettings: JSON.stringify(good), autoRefreshEnabled: 'true',
    leftOut: { userAgent: 'it is 1572864 bytes long, more than one reply to the browser may carry (1048576 bytes)' },
  });
  assert.deepEqual([leftOut.settings.userAgent, leftOut.settings.globalViewport, leftOut.settings.sites.length, leftOut.settings.autoRefresh],
    ['', 'Mobile', 2, true]);
  assert.deepEqual(leftOut.problems.map(describeProblem), ['The user agent for all sites did not come from Vesmara (it is 1572864 ' +
    'bytes long, more than one reply to the browser may carry (1048576 bytes)): sites without a setting of their own get the ' +
    'browser’s own user agent.']);
  assert.match(describeProblem(checkedSettings({ leftOut: { somethingNew: 'why' } }).problems[0]),
    /^The setting “somethingNew” did not come from Vesmara \(why\)/);
});

// A small random generator, so that the cases are the same at every run.
function random(seed) {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = Math.imul(state ^ (state >>> 15), 1 | state);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

test('entries sharing rules pick the same user agent for every host as one rule per entry did', () => {
  // Nested names on purpose: a.x.test, b.a.x.test, a.b.a.x.test..., each
  // entry with one of a few user agents (or the browser's own), so that
  // entries of one user agent sit inside entries of another and back.
  const userAgents = ['One/1', 'Two/2', CHROME_MAC, ''];
  const names = ['x.test'];
  for (let depth = 0; depth < 3; depth++)
    for (const name of [...names]) for (const label of ['a', 'b']) names.push(`${label}.${name}`);
  const hosts = [...names, ...names.map((name) => `www.${name}`), 'y.test', 'other.net', '127.0.0.1'];
  for (let seed = 1; seed <= 40; seed++) {
    const next = random(seed);
    const list = names.filter(() => next() < 0.45)
      .map((domain) => ({ domain, userAgent: userAgents[Math.floor(next() * userAgents.length)] }));
    const settings = readSettings({ userAgent: seed % 3 ? 'Global/1' : '', siteSettings: JSON.stringify(list) });
    const rules = buildRules(settings, { responseHeaderConditions: true });
    for (const host of hosts) {
      const expected = effectiveSetting(settings, host).userAgent;
      const want = expected ? [expected] : [];
      const what = `seed ${seed}, ${host}, entries ${JSON.stringify(list)}`;
      assert.deepEqual(userAgentsFor(rules, { host, type: 'main_frame', initiator: 'other.net' }), want, what);
      assert.deepEqual(userAgentsFor(rules, { host: 'cdn.net', type: 'script', initiator: host }), want, what);
      const hints = headerChanges(rules, { host, type: 'main_frame', url: `https://${host}/` }, 'sec-ch-ua');
      // Set by one rule for a Chromium user agent, removed for another, untouched for the browser's own.
      const wantHints = expected === CHROME_MAC ? [requestHeaderChanges(navigatorProfile(CHROME_MAC))[1].value]
        : expected ? ['remove'] : [];
      assert.deepEqual(hints, wantHints, `${what}: client hints`);
    }
  }
});

test('thousands of entries with a few user agents take a few rules, and all-distinct user agents are planned within the browser\'s limits', () => {
  const chromium = { MAX_NUMBER_OF_DYNAMIC_RULES: 30000, MAX_NUMBER_OF_UNSAFE_DYNAMIC_RULES: 5000, MAX_NUMBER_OF_REGEX_RULES: 1000 };
  const limits = ruleLimits(chromium);
  const count = (rules) => ({ rules: rules.length, regex: rules.filter((r) => r.condition.regexFilter).length });
  const agents = [SAFARI_IOS, CHROME_MAC, EDGE_WIN, FIREFOX_WIN];
  const few = Array.from({ length: 6000 }, (_, i) => ({
    domain: i % 10 ? `site${i}.example` : `www.site${i}.example`, userAgent: agents[i % agents.length],
  }));
  const plan = planRules(readSettings({ userAgent: CHROME_ANDROID, siteSettings: JSON.stringify(few) }),
    { responseHeaderConditions: true, limits });
  assert.deepEqual(plan.left, []);
  // Two rules a user agent, two more for a Chromium one: the four at two
  // labels, Safari and Edge also at three (every tenth entry, an even one),
  // then the global one (Chromium) and the marker.
  assert.deepEqual(count(plan.groups.flatMap((g) => g.rules)),
    { rules: (2 + 4 + 4 + 2) + (2 + 4) + 4 + 1, regex: (2 + 2) + 2 + 2 });
  const rules = plan.groups.flatMap((g) => g.rules);
  assert.deepEqual(userAgentsFor(rules, { host: 'site5999.example', type: 'main_frame' }), [agents[5999 % 4]], 'the last entry');
  assert.deepEqual(userAgentsFor(rules, { host: 'www.site5990.example', type: 'main_frame' }), [agents[5990 % 4]]);
  assert.deepEqual(userAgentsFor(rules, { host: 'site5990.example', type: 'main_frame' }), [CHROME_ANDROID]);

  // Every entry its own user agent: as many as the limits take, the rest
  // reported; those kept still get theirs, the others the global one.
  for (const [kind, agentOf, fits] of [
    ['Safari', (i) => `${SAFARI_IOS} (${i})`, Math.floor((5000 - 1 - 4) / 2)],
    ['Chromium', (i) => `${CHROME_MAC} (${i})`, (1000 - 2) / 2],
  ]) {
    const distinct = Array.from({ length: 3000 }, (_, i) => ({ domain: `site${i}.example`, userAgent: agentOf(i) }));
    const settings = readSettings({ userAgent: CHROME_ANDROID, siteSettings: JSON.stringify(distinct) });
    const { groups, left, settings: kept } = planRules(settings, { responseHeaderConditions: true, limits });
    const all = groups.flatMap((g) => g.rules);
    const used = count(all);
    assert.ok(used.rules <= limits.unsafe && used.regex <= limits.regex, `${kind}: ${JSON.stringify(used)}`);
    assert.equal(kept.sites.length, fits, kind);
    assert.equal(left.length, 3000 - fits, kind);
    assert.match(describeProblem(left[0]), /^The setting for site\d+\.example was skipped: it does not fit in the browser's rule limits \(5000 rules/);
    const keptOne = kept.sites[kept.sites.length - 1];
    assert.deepEqual(userAgentsFor(all, { host: keptOne.domain, type: 'main_frame' }), [keptOne.userAgent], kind);
    assert.deepEqual(userAgentsFor(all, { host: left[0].domain, type: 'main_frame' }), [CHROME_ANDROID], `${kind}: a left-out entry falls to the global setting`);
  }
});

test('the fallback keeps each user agent\'s page values once', () => {
  const sites = Array.from({ length: 100 }, (_, i) => ({ domain: `s${i}.example`, userAgent: i % 2 ? SAFARI_IOS : '' }));
  const configs = fallbackConfigs(readSettings({ userAgent: SAFARI_IOS, siteSettings: JSON.stringify(sites) }));
  assert.equal(configs.configs.length, 1);
  assert.equal(configs.configs[0].userAgent, SAFARI_IOS);
  assert.equal(configs.global, 0);
  assert.deepEqual(configs.sites.slice(0, 2), [{ domain: 's0.example', config: null }, { domain: 's1.example', config: 0 }]);
});

test('documents laid out for a phone or a tablet are marked by their most specific entry', () => {
  const sites = [
    { domain: 'a.example', userAgent: SAFARI_IOS, viewport: 'Mobile' },
    { domain: 'b.example', userAgent: SAFARI_IOS, viewport: 'Mobile' },
    { domain: 'in.a.example', userAgent: SAFARI_IOS, viewport: 'Tablet' },
    { domain: 'flat.a.example', userAgent: SAFARI_IOS, viewport: 'Desktop' },
    { domain: 'own.example', userAgent: '', viewport: 'Mobile' },
  ];
  const settings = readSettings({ userAgent: CHROME_ANDROID, globalViewport: 'Tablet', siteSettings: JSON.stringify(sites) });
  const rules = buildRules(settings);
  const screensFor = (host) => rules.filter((rule) => matches(rule.condition, { host, type: 'main_frame' }))
    .flatMap((rule) => rule.action.responseHeaders ?? []).map((h) => h.value).filter((v) => v.startsWith('vesmara-screen'));
  const cases = {
    'a.example': ['vesmara-screen;desc="Mobile"'],
    'www.b.example': ['vesmara-screen;desc="Mobile"'],
    'x.in.a.example': ['vesmara-screen;desc="Tablet"'],
    'flat.a.example': [],
    'own.example': [], // the browser's own user agent: no page script, no screen
    'other.example': ['vesmara-screen;desc="Tablet"'],
  };
  for (const [host, expected] of Object.entries(cases)) assert.deepEqual(screensFor(host), expected, host);
  // Entries sharing a user agent still share its rules, whatever their class.
  assert.equal(rules.filter((rule) => rule.action.responseHeaders?.some((h) => h.value.startsWith('vesmara;'))).length, 3);
  const kept = fallbackConfigs(settings);
  assert.equal(kept.configs.length, 2);
  assert.deepEqual(kept.configs[kept.global].device.screens.Tablet, { width: 800, height: 1280 });
});

test('each viewport class gets a zoom that puts the page width in its range', () => {
  for (const width of [800, 1024, 1280, 1920, 2560]) {
    for (const viewport of ['Mobile', 'Tablet', 'Desktop']) {
      const zoom = zoomFor(viewport, width) ?? 1;
      assert.ok(zoom >= 0.25 && zoom <= 5, `${viewport} at ${width}: ${zoom}`);
      const css = Math.floor(width / zoom);
      const [low, high] = RANGE[viewport];
      assert.ok(css >= low && css <= high, `${viewport} at ${width}: ${css} CSS pixels`);
    }
  }
  assert.equal(zoomFor('Desktop', 1280, 1), null, 'a wide tab is left at the user\'s zoom');
  assert.ok(zoomFor('Desktop', 1280, 1.5) < 1.25, 'unless that zoom made it narrower than desktop');
  assert.equal(zoomFor('', 1280), null);
});

test('the browser\'s native-messaging errors are told in plain words', () => {
  assert.match(describeHostError('Specified native messaging host not found.'), /not set up for this browser.*--register/);
  assert.match(describeHostError('Access to the specified native messaging host is forbidden.'), /different extension/);
  assert.match(describeHostError('Native host has exited.'), /stopped unexpectedly/);
  assert.match(describeHostError('Failed to start native messaging host.'), /could not be started/);
  assert.match(describeHostError('No such native application org.vesmara.vesmara'), /not set up/);
});

test('the add-on id and host name agree everywhere', () => {
  const header = readFileSync(path.join(root, 'Vesmara_Extension/HostRegistration.h'), 'utf8');
  const constant = (name) => new RegExp(`${name} = "([^"]+)"`).exec(header)[1];
  const chromium = JSON.parse(readFileSync(path.join(resources, 'manifest.json'), 'utf8'));
  const firefox = JSON.parse(readFileSync(path.join(resources, 'manifest.firefox.json'), 'utf8'));

  // The Chromium id is that of the build's signing key, whose public key the
  // build writes into the manifest (extension_crx checks them together).
  assert.ok(!('key' in chromium));
  assert.equal(firefox.browser_specific_settings.gecko.id, constant('geckoExtensionId'));
  assert.equal(HOST_NAME, constant('nativeHostName'));

  assert.equal(firefox.version, chromium.version);
  // Firefox marks documents for the workers through webRequest, blocking
  // (its header rules cannot match on response headers), and reads its
  // containers' names (contextualIdentities); Chromium watches responses for
  // the client hints sites ask for, without blocking them. Nothing else
  // differs.
  const firefoxOnly = (p) => p === 'webRequestBlocking' || p === 'contextualIdentities';
  assert.deepEqual(firefox.permissions.filter((p) => !firefoxOnly(p)), chromium.permissions);
  assert.deepEqual(firefox.permissions.filter((p) => p === 'contextualIdentities'), ['contextualIdentities']);
  assert.deepEqual(firefox.permissions.filter((p) => p.startsWith('webRequest')), ['webRequest', 'webRequestBlocking']);
  assert.deepEqual(firefox.host_permissions, chromium.host_permissions);
  assert.ok(!('key' in firefox));
});

test('a site list is named by the hash the host gives it', () => {
  // The same vectors as the host's own test.
  assert.equal(siteListFingerprint(''), 'cbf29ce484222325');
  assert.equal(siteListFingerprint('a'), 'af63dc4c8601ec8c');
  assert.equal(siteListFingerprint('foobar'), '85944171f73967e8');
  assert.equal(siteListFingerprint('[{"domain":"café.example"}]'), '6f4e851e6739f531');
});

// The host's fingerprints of site lists, as the shared table gives them (the
// C++ side is tested on the same table), so that a fake host compares
// what the host would, not the extension's own copy of the hash.
const hostFingerprint = (text) => {
  const row = JSON.parse(readFileSync(path.join(root, 'tests/data/settings/site-list.json'), 'utf8'))
    .fingerprints.find((entry) => entry.text === text);
  assert.ok(row, `tests/data/settings/site-list.json has no fingerprint of ${text}`);
  return row.hash;
};

test('a site list change is read and made again while the list changes under it', async () => {
  // A host holding one list; another writer adds a site before the first save.
  let stored = '[{"domain":"a.example"}]';
  let meddle = true;
  const sent = [];
  const request = async (message) => {
    sent.push(message);
    if (meddle) {
      stored = '[{"domain":"a.example"},{"domain":"cli.example"}]';
      meddle = false;
    }
    if (message.siteSettingsBase !== hostFingerprint(stored)) return { message: { siteSettingsChanged: 'true' } };
    stored = message.siteSettings;
    return {};
  };
  const add = (text) => JSON.stringify([...JSON.parse(text), { domain: 'popup.example' }]);
  const saved = await saveSiteList(request, async () => ({ text: stored }), add);
  assert.equal(sent.length, 2);
  assert.deepEqual(JSON.parse(stored).map((e) => e.domain), ['a.example', 'cli.example', 'popup.example']);
  assert.equal(saved, stored);

  // A list that changes every time: it gives up, saying nothing was saved.
  const busy = async () => ({ message: { siteSettingsChanged: 'true' } });
  await assert.rejects(saveSiteList(busy, async () => ({ text: '[]' }), add), /nothing was saved/);
});

// The host's fingerprints of container lists, from their shared table.
const hostContainerFingerprint = (text) => {
  const row = JSON.parse(readFileSync(path.join(root, 'tests/data/settings/container-list.json'), 'utf8'))
    .fingerprints.find((entry) => entry.text === text);
  assert.ok(row, `tests/data/settings/container-list.json has no fingerprint of ${text}`);
  return row.hash;
};

test('a container list change is read and made again while the list changes under it', async () => {
  // The app sets another container before the popup's first save.
  let stored = '[{"name":"Work","userAgent":"W/1"}]';
  let meddle = true;
  const sent = [];
  const request = async (message) => {
    sent.push(message);
    if (meddle) {
      stored = '[{"name":"Work","userAgent":"W/1"},{"name":"Home","userAgent":"H"}]';
      meddle = false;
    }
    assert.ok(!('siteSettings' in message) && !('siteSettingsBase' in message), 'the site list is not sent');
    if (message.containerSettingsBase !== hostContainerFingerprint(stored))
      return { message: { containerSettingsChanged: 'true' } };
    stored = message.containerSettings;
    return {};
  };
  const add = (text) => JSON.stringify([...JSON.parse(text), { name: 'Bank', userAgent: '', own: true }]);
  const saved = await saveContainerList(request, async () => ({ text: stored }), add);
  assert.equal(sent.length, 2);
  assert.deepEqual(JSON.parse(stored).map((e) => e.name), ['Work', 'Home', 'Bank']);
  assert.equal(saved, stored);

  // The site list's answer is not the container list's: saved once.
  const other = [];
  await saveContainerList(async (message) => (other.push(message), { message: { siteSettingsChanged: 'true' } }),
    async () => ({ text: '' }), () => '[]');
  assert.equal(other.length, 1);
  assert.equal(other[0].containerSettingsBase, hostContainerFingerprint(''));

  const busy = async () => ({ message: { containerSettingsChanged: 'true' } });
  await assert.rejects(saveContainerList(busy, async () => ({ text: '[]' }), add), /per-container list changed each .* nothing was saved/);
});

test('a change the host did not make is never taken for one it made', async () => {
  const refusal = { message: { error: 'The settings could not be saved: attempt to write a readonly database' } };
  const isRefusal = (error) => error instanceof HostRefusalError &&
    error.reason === 'The settings could not be saved: attempt to write a readonly database';
  assert.throws(() => checkedChange(refusal), isRefusal);
  for (const made of [{}, { message: {} }, { message: { siteSettingsChanged: 'true' } }, undefined])
    assert.equal(checkedChange(made), made, JSON.stringify(made));

  // A site list save the store refused is not tried again, nor reported saved.
  let asked = 0;
  await assert.rejects(saveSiteList(async () => (asked++, refusal), async () => ({ text: '[]' }), (text) => text), isRefusal);
  assert.equal(asked, 1);
});

// A host of another build answers this way (SafariWebExtensionHandler.h).
const mismatchReply = (what) => ({
  message: { error: `Vesmara and its browser extension are from different versions: ${what}`, vesmaraVersion: '0.1.0' },
});

// A runtime whose native host answers each message with `answer(message)`,
// over a port (connectNative) or one message at a time (sendNativeMessage,
// by callback, or by promise where `promises`).
function fakeRuntime(answer, { version = '0.1.0', promises = false } = {}) {
  const sent = [];
  return {
    sent,
    lastError: undefined,
    getManifest: version === null ? undefined : () => ({ version }),
    connectNative() {
      const listeners = { message: [], disconnect: [] };
      return {
        onMessage: { addListener: (f) => listeners.message.push(f) },
        onDisconnect: { addListener: (f) => listeners.disconnect.push(f) },
        postMessage(message) {
          sent.push(message);
          const reply = answer(message);
          queueMicrotask(() => listeners.message.forEach((f) => f(reply)));
        },
        disconnect() {},
      };
    },
    sendNativeMessage(name, message, callback) {
      sent.push(message);
      if (promises) return Promise.resolve(answer(message));
      queueMicrotask(() => callback(answer(message)));
      return undefined;
    },
  };
}

test('every message names the extension\'s version, and a host of another build fails the request with its reason', async () => {
  const isMismatch = (error) => error instanceof HostMismatchError && error.vesmaraVersion === '0.1.0' &&
    error.reason === 'Vesmara and its browser extension are from different versions: the extension is 0.0.9, Vesmara is 0.1.0';
  const other = () => mismatchReply('the extension is 0.0.9, Vesmara is 0.1.0');
  const runtime = fakeRuntime(other, { version: '0.0.9' });
  const host = new HostConnection(runtime);
  await assert.rejects(host.request({ function: 'shouldExtensionUpdate' }), isMismatch);
  await assert.rejects(host.request({ function: 'watchSettings' }), isMismatch);
  // The settings of such a host are never taken for an empty list.
  await assert.rejects(requestSettings((message) => host.request(message)), isMismatch);
  for (const promises of [false, true])
    await assert.rejects(sendOnce(fakeRuntime(other, { promises }), { function: 'getSettings' }), isMismatch);
  assert.deepEqual(runtime.sent, [
    { function: 'shouldExtensionUpdate', version: '0.0.9' },
    { function: 'watchSettings', version: '0.0.9' },
    { function: 'getSettings', version: '0.0.9' },
  ]);
  assert.throws(() => checkedChange(other()), isMismatch, 'a change is not reported as refused by the store');
  // Even through a request of its own making.
  await assert.rejects(requestSettings(async () => other()), isMismatch);

  // The same build: replies as ever, errors of a change included.
  const same = fakeRuntime((message) => (message.function === 'getSettings' ? { message: { userAgent: 'UA/1' } }
    : { message: { error: 'The settings could not be saved: database or disk is full' } }));
  const connection = new HostConnection(same);
  assert.deepEqual(await requestSettings((message) => connection.request(message)), { userAgent: 'UA/1' });
  assert.throws(() => checkedChange({ message: { error: 'The settings could not be saved: x' } }), HostRefusalError);
  await assert.rejects(connection.request({ function: 'saveSettings', userAgent: 'x' }).then(checkedChange), HostRefusalError);
  assert.deepEqual(same.sent.map((message) => message.version), ['0.1.0', '0.1.0']);
  // A runtime that does not tell its version sends none.
  const unnamed = fakeRuntime(() => ({}), { version: null });
  await sendOnce(unnamed, { function: 'hasExtensionUpdated' });
  assert.deepEqual(unnamed.sent, [{ function: 'hasExtensionUpdated' }]);
});

test('every message the extension sends is one the host knows', () => {
  // What the host's handler answers (and the host's loop: watchSettings).
  const handler = readFileSync(path.join(root, 'Vesmara_Extension/SafariWebExtensionHandler.cpp'), 'utf8');
  const known = new Set([...handler.matchAll(/function == "([A-Za-z]+)"/g)].map((m) => m[1]));
  const loop = readFileSync(path.join(root, 'Vesmara_Extension/NativeMessagingHost.h'), 'utf8');
  known.add(/watchSettingsFunction = "([A-Za-z]+)"/.exec(loop)[1]);
  assert.ok(known.size >= 9, [...known].join(' '));

  const sent = new Set();
  const walk = (dir) => {
    for (const entry of readdirSync(dir, { withFileTypes: true })) {
      const file = path.join(dir, entry.name);
      if (entry.isDirectory()) walk(file);
      else if (entry.name.endsWith('.js'))
        for (const m of readFileSync(file, 'utf8').matchAll(/\b(?:function|ask|partFunction): *'([A-Za-z]+)'/g)) sent.add(m[1]);
    }
  };
  walk(resources);
  for (const name of ['getSettings', 'getSettingsPart', 'getPresets', 'getPresetsPart', 'saveSettings', 'hasExtensionUpdated',
    'shouldExtensionUpdate', 'watchSettings', 'forceExtensionReset'])
    assert.ok(sent.has(name), `the extension sends ${name} (found: ${[...sent].join(' ')})`);
  for (const name of sent) assert.ok(known.has(name), `the host knows ${name}`);
});
