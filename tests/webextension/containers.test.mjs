// Firefox's containers in the extension: what a container's setting does to
// a request's and a document's headers, and what the popup saves.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { fileURLToPath } from 'node:url';
import path from 'node:path';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const { containerNames, containerRequestHeaders, containerResponseHeaders, withoutOurTimings } =
  await import(path.join(root, 'webextension/lib/containers.js'));
const { checkedSettings, settingInForce } = await import(path.join(root, 'webextension/lib/settings.js'));
const { containerListWith, initialScope, resetSummary, scopeSetting } = await import(path.join(root, 'webextension/popup/model.js'));
const { fallbackConfigs, settingsFromConfigs } = await import(path.join(root, 'webextension/lib/rules.js'));

const FIREFOX = 'Mozilla/5.0 (X11; Linux x86_64; rv:140.0) Gecko/20100101 Firefox/140.0';
const EDGE = 'Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/144.0.0.0 Safari/537.36 Edg/144.0.3719.92';
const SAFARI = 'Mozilla/5.0 (iPhone; CPU iPhone OS 18_5 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/18.5 Mobile/15E148 Safari/604.1';

const { settings } = checkedSettings({
  userAgent: EDGE, globalViewport: 'Desktop',
  siteSettings: JSON.stringify([{ domain: 'shop.example', userAgent: FIREFOX }]),
  containerSettings: JSON.stringify([
    { name: 'Work', userAgent: SAFARI, viewport: 'Mobile', color: 'blue' },
    { name: 'Banking', userAgent: '', own: true, color: 'green' },
  ]),
});
const headerMap = (headers) => Object.fromEntries((headers ?? []).map(({ name, value }) => [name.toLowerCase(), value]));
// As the global rule left them.
const ruled = [{ name: 'User-Agent', value: EDGE }, { name: 'sec-ch-ua', value: '"Microsoft Edge";v="144"' },
  { name: 'sec-ch-ua-mobile', value: '?0' }, { name: 'sec-ch-ua-platform', value: '"Windows"' }, { name: 'Accept', value: '*/*' }];

test('a request in a container with a setting gets its user agent; elsewhere the rules decide', () => {
  const options = { browserUserAgent: FIREFOX, url: 'https://any.example/' };
  const work = headerMap(containerRequestHeaders(ruled, settingInForce(settings, 'any.example', null, 'Work'), options));
  assert.equal(work['user-agent'], SAFARI);
  assert.equal(work.accept, '*/*', 'other headers stay');
  assert.ok(!('sec-ch-ua' in work), 'Safari sends no client hints');
  const banking = headerMap(containerRequestHeaders(ruled, settingInForce(settings, 'any.example', null, 'Banking'), options));
  assert.deepEqual(banking, { 'user-agent': FIREFOX, accept: '*/*' }, 'the browser\'s own: as it is');
  for (const [why, inForce] of [
    ['a site entry goes first', settingInForce(settings, 'www.shop.example', null, 'Work')],
    ['the tab\'s own goes first', settingInForce(settings, 'any.example', { userAgent: FIREFOX, viewport: '' }, 'Work')],
    ['a container without an entry', settingInForce(settings, 'any.example', null, 'Personal')],
    ['no container', settingInForce(settings, 'any.example', null, null)],
  ]) assert.equal(containerRequestHeaders(ruled, inForce, options), null, why);
  // A Chromium user agent's hints only to secure addresses.
  const { settings: edgy } = checkedSettings({ containerSettings: JSON.stringify([{ name: 'Work', userAgent: EDGE }]) });
  const inForce = settingInForce(edgy, 'any.example', null, 'Work');
  assert.match(headerMap(containerRequestHeaders([], inForce, options))['sec-ch-ua'], /Microsoft Edge/);
  assert.ok(!('sec-ch-ua' in headerMap(containerRequestHeaders([], inForce, { ...options, url: 'http://any.example/' }))));
});

test('a container\'s document carries its values for the page script in place of the rules\' ones', () => {
  assert.equal(withoutOurTimings('db;dur=53, vesmara;desc="%7B%7D", cache;desc="a, b", vesmara-screen;desc="Tablet"'),
    'db;dur=53, cache;desc="a, b"');
  const served = [{ name: 'Content-Type', value: 'text/html' }, { name: 'Server-Timing', value: 'db;dur=53' },
    { name: 'server-timing', value: 'vesmara;desc="%7B%7D"' }, { name: 'server-timing', value: 'vesmara-workers;desc="1"' }];
  const work = containerResponseHeaders(served, settingInForce(settings, 'any.example', null, 'Work'));
  const timings = work.filter((h) => h.name.toLowerCase() === 'server-timing').map((h) => h.value).join(', ');
  assert.match(timings, /^db;dur=53, vesmara;desc="[^"]+", vesmara-screen;desc="Mobile", vesmara-workers;desc="1"$/);
  assert.equal(JSON.parse(decodeURIComponent(/vesmara;desc="([^"]+)"/.exec(timings)[1])).userAgent, SAFARI);
  const strict = containerResponseHeaders([...served, { name: 'Content-Security-Policy', value: "default-src 'self'" }],
    settingInForce(settings, 'any.example', null, 'Work'));
  assert.doesNotMatch(strict.map((h) => h.value).join(), /vesmara-workers/, 'no blob: prelude under a policy of its own');
  const banking = containerResponseHeaders(served, settingInForce(settings, 'any.example', null, 'Banking'));
  assert.deepEqual(banking, [served[0], served[1]], 'the browser\'s own: nothing of ours');
  assert.equal(containerResponseHeaders(served, settingInForce(settings, 'shop.example', null, 'Work')), null);
});

test('container names come from the browser, and a background started again keeps the entries', async () => {
  const listeners = [];
  const identities = [{ cookieStoreId: 'firefox-container-1', name: 'Work', color: 'blue' }];
  const api = {
    query: async () => identities,
    onUpdated: { addListener: (f) => listeners.push(f) },
  };
  const names = containerNames(api);
  assert.equal(names.mayName('firefox-default'), false);
  assert.equal(await names.nameOf('firefox-container-1'), 'Work');
  assert.equal(await names.nameOf('firefox-container-2'), null);
  identities[0] = { ...identities[0], name: 'Office' };
  listeners.forEach((f) => f());
  assert.equal(await names.nameOf('firefox-container-1'), 'Office', 'a renamed container is read again');
  assert.equal(await containerNames(undefined).nameOf('firefox-container-1'), null, 'a browser without containers');
  const back = settingsFromConfigs(JSON.parse(JSON.stringify(fallbackConfigs(settings))));
  assert.equal(settingInForce(back, 'any.example', null, 'Work').userAgent, SAFARI);
  assert.equal(settingInForce(back, 'any.example', null, 'Banking').own, true);
});

test('the popup\'s "This container" saves the container\'s entry with its name and colour, and opens there', () => {
  assert.equal(initialScope(settings, 'any.example', null, 'Work'), 'container');
  assert.equal(initialScope(settings, 'shop.example', null, 'Work'), 'site', 'a site entry in force goes first');
  assert.equal(initialScope(settings, 'any.example', null, 'Personal'), 'global');
  assert.deepEqual(scopeSetting(settings, 'any.example', 'container', null, 'Personal'),
    { userAgent: EDGE, viewport: 'Desktop', domain: null, inherited: true, own: false });
  assert.equal(scopeSetting(settings, 'any.example', 'container', null, 'Banking').own, true);
  const personal = { name: 'Personal', color: 'orange' };
  assert.deepEqual(JSON.parse(containerListWith(settings, personal, { userAgent: FIREFOX, viewport: 'Tablet' })).at(-1),
    { color: 'orange', name: 'Personal', userAgent: FIREFOX, viewport: 'Tablet' });
  const owned = JSON.parse(containerListWith(settings, { name: 'Work', color: 'red' }, { own: true }));
  assert.deepEqual(owned[0], { color: 'red', name: 'Work', own: true, userAgent: '' }, 'in its place, the colour as told now');
  assert.deepEqual(JSON.parse(containerListWith(settings, { name: 'Work' }, null)).map((e) => e.name), ['Banking']);
});

test('the reset says that the containers keep their settings', () => {
  assert.match(resetSummary(settings), /presents itself as it is elsewhere\. The containers Work, Banking keep their own setting: remove it in the Vesmara app’s Settings tab\. It cannot be undone\.$/);
  const { settings: none } = checkedSettings({ userAgent: EDGE });
  assert.match(resetSummary(none), /presents itself as it is\. It cannot be undone\.$/);
});

test('automatic refresh reloads a container\'s tabs when its setting changes, and only where it is in force', async () => {
  const { tabsToReload } = await import(path.join(root, 'webextension/lib/settle.js'));
  const before = { ...settings, autoRefresh: true };
  const { settings: changed } = checkedSettings({
    userAgent: EDGE, globalViewport: 'Desktop', autoRefreshEnabled: 'true',
    siteSettings: JSON.stringify([{ domain: 'shop.example', userAgent: FIREFOX }]),
    containerSettings: JSON.stringify([{ name: 'Work', userAgent: FIREFOX }, { name: 'Banking', userAgent: '', own: true }]),
  });
  const tabs = [{ id: 1, url: 'https://any.example/' }, { id: 2, url: 'https://shop.example/' },
    { id: 3, url: 'https://any.example/' }, { id: 4, url: 'https://any.example/' }];
  const inContainers = new Map([[1, 'Work'], [2, 'Work'], [3, 'Banking']]);
  assert.deepEqual(tabsToReload(before, changed, tabs, new Set(), inContainers), [1],
    'the Work tab on a site without an entry; not the one on shop.example, nor those of other containers or none');
});
