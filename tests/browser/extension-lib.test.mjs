// The extension's own logic, without a browser: reading the host's
// settings, matching sites, the header rules, the navigator values that go
// with a user agent, the zoom for a viewport class, and that the ids in the
// manifests, the host and the scripts agree.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import path from 'node:path';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const resources = path.join(root, 'Vesmara_Extension/Resources');
const lib = (name) => import(path.join(resources, 'lib', name));

const { normaliseDomain, readSettings, effectiveSetting, serialiseSiteSettings, parseSiteSettings } = await lib('settings.js');
const { navigatorProfile, requestHeaderChanges, CLIENT_HINT_HEADERS } = await lib('profile.js');
const { buildRules } = await lib('rules.js');
const { zoomFor, RANGE } = await lib('viewport.js');
const { describeHostError, HOST_NAME } = await lib('host.js');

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
  assert.deepEqual(readSettings({}), { userAgent: '', globalViewport: '', sites: [], siteList: [], autoRefresh: false });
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
  assert.equal(chrome.clientHints.uaFullVersion, '144.0.0.0');

  const edge = navigatorProfile(EDGE_WIN).clientHints;
  assert.ok(edge.brands.some((b) => b.brand === 'Microsoft Edge' && b.version === '144'));
  assert.ok(edge.fullVersionList.some((b) => b.brand === 'Microsoft Edge' && b.version === '144.0.3719.92'));
  assert.equal(edge.platform, 'Windows');
  assert.equal(navigatorProfile(EDGE_WIN).platform, 'Win32');

  const android = navigatorProfile(CHROME_ANDROID);
  assert.equal(android.clientHints.mobile, true);
  assert.equal(android.clientHints.platform, 'Android');
  assert.equal(android.clientHints.model, 'Pixel 8');
  assert.equal(android.platform, 'Linux armv81');

  const firefox = navigatorProfile(FIREFOX_WIN);
  assert.equal(firefox.vendor, '');
  assert.equal(firefox.productSub, '20100101');
  assert.equal(firefox.appVersion, '5.0 (Windows)');
  assert.equal(firefox.clientHints, null);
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
function matches(condition, { host, initiator, type, url = `https://${host}/` }) {
  if (condition.regexFilter && !new RegExp(condition.regexFilter).test(url)) return false;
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

test('exactly one rule decides the user agent of every request, documents by their host, the rest by their document', () => {
  const settings = readSettings({
    userAgent: 'Global/1',
    siteSettings: JSON.stringify([
      { domain: 'example.com', userAgent: 'Site/1' },
      { domain: 'deep.example.com', userAgent: 'Deep/1' },
      { domain: 'quiet.org', userAgent: '' },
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

test('the extension id, add-on id and host name agree everywhere', () => {
  const header = readFileSync(path.join(root, 'Vesmara_Extension/HostRegistration.h'), 'utf8');
  const constant = (name) => new RegExp(`${name} = "([^"]+)"`).exec(header)[1];
  const chromium = JSON.parse(readFileSync(path.join(resources, 'manifest.json'), 'utf8'));
  const firefox = JSON.parse(readFileSync(path.join(resources, 'manifest.firefox.json'), 'utf8'));

  const digest = createHash('sha256').update(Buffer.from(chromium.key, 'base64')).digest('hex');
  const id = [...digest.slice(0, 32)].map((c) => String.fromCharCode(97 + parseInt(c, 16))).join('');
  assert.equal(id, constant('chromiumExtensionId'));
  assert.equal(firefox.browser_specific_settings.gecko.id, constant('geckoExtensionId'));
  assert.equal(HOST_NAME, constant('nativeHostName'));

  assert.equal(firefox.version, chromium.version);
  assert.deepEqual(firefox.permissions, chromium.permissions);
  assert.deepEqual(firefox.host_permissions, chromium.host_permissions);
  assert.ok(!('key' in firefox));
});
