// Which origins asked for which client hints, as the extension learns them
// from responses (lib/hints.js): what an Accept-CH header says, which
// origins count, and the list kept across restarts of the background.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const { acceptedHints, askedHints, hintOrigin, hintOrigins, withResponse, MAX_HINT_ORIGINS } =
  await import(path.join(root, 'webextension', 'lib', 'hints.js'));

const LIST = 'sec-ch-ua-full-version-list';

test('an Accept-CH header names the hints an origin gets from then on', () => {
  const cases = [
    // [response headers, hints]
    [[{ name: 'Content-Type', value: 'text/html' }], null],
    [[{ name: 'Critical-CH', value: 'Sec-CH-UA-Full-Version-List' }], null],
    [[{ name: 'Accept-CH', value: 'Sec-CH-UA-Full-Version-List' }], [LIST]],
    [[{ name: 'accept-ch', value: ' sec-ch-ua-model ,Sec-CH-UA-Full-Version-List,DPR, Sec-CH-UA, Sec-CH-UA-Mobile' }],
      ['sec-ch-ua-model', LIST]],
    [[{ name: 'Accept-CH', value: 'Sec-CH-UA-Arch' }, { name: 'Accept-CH', value: 'Sec-CH-UA-Bitness;x' }],
      ['sec-ch-ua-arch', 'sec-ch-ua-bitness']],
    [[{ name: 'Accept-CH', value: '' }], []],
    [[{ name: 'Accept-CH', value: 'Viewport-Width, Sec-CH-UA-Platform' }], []],
    [[{ name: 'Accept-CH', value: 'Sec-CH-UA-Full-Version-Lists' }], []],
  ];
  for (const [headers, hints] of cases) assert.deepEqual(acceptedHints(headers), hints, JSON.stringify(headers));
  assert.equal(acceptedHints(undefined), null);
});

test('only origins the browser gives client hints to count, by scheme, name and port', () => {
  const cases = {
    'https://Shop.Example/a?b': 'https://shop.example',
    'https://shop.example:443/': 'https://shop.example',
    'https://shop.example:8443/x': 'https://shop.example:8443',
    'https://bücher.example/': 'https://xn--bcher-kva.example',
    'http://localhost:8080/': 'http://localhost:8080',
    'http://127.0.0.1/': 'http://127.0.0.1',
    'http://[::1]:9/': 'http://[::1]:9',
    'http://shop.example/': '',
    'ftp://shop.example/': '',
    'chrome-extension://abc/x.html': '',
    'not an address': '',
  };
  for (const [url, origin] of Object.entries(cases)) assert.equal(hintOrigin(url), origin, url);
});

test('the list of an origin is replaced by its next Accept-CH, forgotten by an empty one, and the oldest go first', () => {
  const DAY = 24 * 60 * 60 * 1000;
  let state = withResponse({}, 'https://a.example', [LIST], 1000);
  assert.deepEqual(state, { table: { 'https://a.example': { hints: [LIST], at: 1000 } }, rulesChange: true, save: true });
  const steps = [
    // [origin, hints, at, rules change, saved, origins after]
    ['https://a.example', null, 2000, false, false, ['https://a.example']],
    ['https://a.example', [LIST], 2000, false, false, ['https://a.example']],
    ['https://a.example', [LIST], 1000 + DAY, false, true, ['https://a.example']],
    ['https://a.example', ['sec-ch-ua-model'], 1000 + DAY + 1, true, true, ['https://a.example']],
    ['https://b.example', [], 1000 + DAY + 2, false, false, ['https://a.example']],
    ['https://a.example', [], 1000 + DAY + 3, true, true, []],
  ];
  for (const [origin, hints, at, rulesChange, save, after] of steps) {
    state = withResponse(state.table, origin, hints, at);
    assert.deepEqual([state.rulesChange, state.save, Object.keys(state.table)], [rulesChange, save, after], `${origin} ${hints} at ${at}`);
  }
  assert.deepEqual(state.table, {});

  let table = {};
  for (let i = 0; i <= MAX_HINT_ORIGINS; i++) table = withResponse(table, `https://s${i}.example`, [LIST], i === 0 ? 10 ** 9 : i).table;
  const kept = hintOrigins(table).map((o) => o.origin);
  assert.equal(kept.length, MAX_HINT_ORIGINS);
  assert.equal(kept[0], 'https://s0.example', 'the most recently asked first');
  assert.ok(!kept.includes('https://s1.example'), 'the least recently asked went');
  assert.deepEqual(hintOrigins({ 'https://x.example/': { hints: [LIST] }, 'http://x.example': { hints: [LIST] },
    'https://y.example': { hints: 'sec-ch-ua-model' }, 'https://z.example': { hints: ['sec-ch-ua', 'dpr'] } }), [], 'what does not read is none');
});

test('the origins are learned from top-level documents of normal windows, kept, and read back by a new background', async () => {
  let stored = {};
  let changes = 0;
  const store = { load: async () => structuredClone(stored), save: async (table) => { stored = structuredClone(table); } };
  const tabs = { get: async (tabId) => ({ id: tabId, incognito: tabId === 9 }) };
  let now = 5;
  const hints = askedHints({ store, tabs, onChange: () => changes++, now: () => now });
  const asking = [{ name: 'Accept-CH', value: 'Sec-CH-UA-Full-Version-List' }, { name: 'Critical-CH', value: 'Sec-CH-UA-Full-Version-List' }];
  const response = (url, more = {}) => ({ url, type: 'main_frame', frameId: 0, tabId: 1, responseHeaders: asking, ...more });
  await hints.responded(response('https://frame.example/', { type: 'sub_frame', frameId: 3 }));
  await hints.responded(response('https://private.example/', { tabId: 9 }));
  await hints.responded(response('https://private2.example/', { incognito: true }));
  await hints.responded(response('http://plain.example/'));
  assert.deepEqual(await hints.origins(), [], 'frames, private windows and plain http teach nothing');
  assert.equal(changes, 0);

  await hints.responded(response('https://shop.example/'));
  now = 6;
  await hints.responded(response('https://shop.example/again'));
  assert.equal(changes, 1, 'the rules change once');
  assert.deepEqual(await hints.origins(), [{ origin: 'https://shop.example', host: 'shop.example', hints: [LIST] }]);

  const later = askedHints({ store, tabs });
  assert.deepEqual(await later.origins(), await hints.origins(), 'a background started again knows them');
  await later.responded(response('https://shop.example/', { responseHeaders: [{ name: 'Accept-CH', value: 'DPR' }] }));
  assert.deepEqual(await later.origins(), []);
  assert.deepEqual(stored, {});
});
