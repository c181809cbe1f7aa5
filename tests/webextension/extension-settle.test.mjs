// When the extension reads and applies the settings (lib/settle.js), on a
// clock of its own: the app writes while the user types, the host tells of
// each write (or is asked now and then), and the settings are read once they
// have been still; and which tabs reload for what was read.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { fileURLToPath } from 'node:url';
import path from 'node:path';

const resources = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../webextension');
const lib = (name) => import(path.join(resources, 'lib', name));
const { QUIET_MS, SettleWait, tabsToReload } = await lib('settle.js');
const { checkedSettings } = await lib('settings.js');

// The background's part, one millisecond at a time: writes raise the flag;
// a host that watches tells of each at once, else the flag is asked for at
// each look. A look that finds a read due reads (lowering the flag first),
// for `readMs`. Returns when each read began and how many writes it saw.
function run({ writes, pollMs = null, readMs = 20, until = 12000 }) {
  const wait = new SettleWait();
  const watching = pollMs === null;
  const reads = [];
  let written = 0;
  let flag = false;
  let look = 0;
  let reading = null; // { at, ends, saw }
  for (let now = 0; now <= until; ++now) {
    for (const at of writes) {
      if (at !== now) continue;
      ++written;
      flag = true;
      if (watching) {
        flag = false;
        wait.changed(now);
        look = now + wait.nextLookMs(now);
      }
    }
    if (reading && reading.ends === now) {
      wait.applied(reading.at);
      reading = null;
      look = now + (wait.nextLookMs(now, pollMs) ?? Infinity);
    }
    if (reading || now !== look) continue;
    if (!watching && wait.known && flag) {
      flag = false;
      wait.changed(now);
    }
    if (wait.due(now)) {
      flag = false;
      reading = { at: now, ends: now + readMs };
      reads.push({ at: now, saw: written });
    } else {
      look = now + (wait.nextLookMs(now, pollMs) ?? Infinity);
    }
  }
  return reads;
}

const keys = (from, count, every) => Array.from({ length: count }, (_, i) => from + i * every);

test('the settings are read once they have been still, once for a burst of changes', () => {
  assert.equal(QUIET_MS, 700);
  const cases = [
    { what: 'start-up: read at once', writes: [], reads: [0] },
    { what: 'one change', writes: [1000], reads: [0, 1700] },
    { what: 'twenty keys in two seconds', writes: keys(1000, 20, 100), reads: [0, 3600] },
    { what: 'keys just under the wait apart', writes: [1000, 1699, 2398], reads: [0, 3098] },
    { what: 'two bursts a while apart', writes: [...keys(1000, 5, 50), ...keys(4000, 5, 50)], reads: [0, 1900, 4900] },
    { what: 'a change while the settings are read', writes: [1000, 1850], readMs: 300, reads: [0, 1700, 2550] },
    { what: 'changes while the first reading of all goes on', writes: [50, 150], readMs: 300, reads: [0, 850] },
    // Asked 1.5 s after each look (here from 1520 on, as the first reading
    // took 20 ms): the flag raised at a question starts the wait, and it is
    // asked again when the wait ends, until a question finds it down.
    { what: 'asked: nothing changes', pollMs: 1500, writes: [], reads: [0] },
    { what: 'asked: one change', pollMs: 1500, writes: [1000], reads: [0, 2220] },
    { what: 'asked: twenty keys in two seconds', pollMs: 1500, writes: keys(1000, 20, 100), reads: [0, 3620] },
    { what: 'asked: a key just after a question', pollMs: 1500, writes: keys(830, 8, 100), reads: [0, 2920] },
    { what: 'asked: two bursts a while apart', pollMs: 1500, writes: [...keys(1000, 3, 100), ...keys(5000, 3, 100)], reads: [0, 2220, 5940] },
  ];
  for (const { what, writes, pollMs, readMs, reads } of cases) {
    const seen = run({ writes, pollMs, readMs });
    assert.deepEqual(seen.map((read) => read.at), reads, what);
    assert.equal(seen.at(-1).saw, writes.length, `${what}: the last read sees the last change`);
  }
});

test('a read of its own (the popup saved) takes the changes seen before it and waits for those after', () => {
  const wait = new SettleWait();
  assert.equal(wait.due(0), true, 'nothing read yet');
  assert.equal(wait.nextLookMs(0, 30000), 0);
  wait.applied(0);
  assert.equal(wait.due(10), false);
  assert.equal(wait.nextLookMs(10), null, 'watching, nothing waits: no look');
  assert.equal(wait.nextLookMs(10, 30000), 30000, 'asking: the next question');

  wait.changed(100);
  assert.equal(wait.nextLookMs(400, 30000), 400, 'the rest of the wait, not the next question');
  wait.applied(300); // read from 300 on: the change at 100 is in it
  assert.equal(wait.nextLookMs(400), null);

  wait.changed(500);
  wait.applied(500); // seen as the read began: maybe not in it
  assert.equal(wait.nextLookMs(600), 600);
  wait.changed(900);
  wait.applied(800); // the reading began before it
  assert.equal(wait.due(1599), false);
  assert.equal(wait.due(1600), true);
  assert.equal(wait.nextLookMs(5000), 0, 'a wait long past is due at once');

  wait.applied(1600);
  wait.forget(); // the connection was lost: read at once when back
  assert.equal(wait.due(1601), true);
});

test('each tab whose page gets another user agent or viewport reloads, once, and only with automatic refresh on', () => {
  const settings = (userAgent, sites, autoRefresh = true, globalViewport = '') => checkedSettings({
    userAgent, globalViewport, autoRefreshEnabled: String(autoRefresh), siteSettings: JSON.stringify(sites),
  }).settings;
  const tabs = [
    { id: 1, url: 'https://shop.example.com/cart' },
    { id: 2, url: 'http://news.example.org/' },
    { id: 3, url: 'https://other.example.net/' },
    { id: 4, url: 'chrome://extensions/' },
    { id: 5, url: 'about:blank' },
    { id: -1, url: 'https://other.example.net/' }, // no tab the browser can reload
    { url: 'https://other.example.net/' },
    { id: 1, url: 'https://shop.example.com/cart' }, // the same tab twice
    { id: 6, url: 'https://sub.news.example.org/' },
  ];
  const shop = { domain: 'example.com', userAgent: 'Shop/1' };
  const news = { domain: 'news.example.org', userAgent: 'News/1', viewport: 'Mobile' };
  const before = settings('G/1', [shop, news]);
  const cases = [
    { what: 'nothing changed', after: settings('G/1', [shop, news]), reload: [] },
    { what: 'the global user agent: the pages no entry covers', after: settings('G/2', [shop, news]), reload: [3] },
    { what: 'the global viewport', after: settings('G/1', [shop, news], true, 'Tablet'), reload: [3] },
    { what: 'an entry\'s user agent: the pages it covers', after: settings('G/1', [{ ...shop, userAgent: 'Shop/2' }, news]), reload: [1] },
    { what: 'an entry\'s viewport', after: settings('G/1', [shop, { ...news, viewport: 'Tablet' }]), reload: [2, 6] },
    { what: 'an entry removed: its pages go to the global setting', after: settings('G/1', [news]), reload: [1] },
    { what: 'an entry added with the values in force already', after: settings('G/1', [shop, news, { domain: 'other.example.net', userAgent: 'G/1' }]), reload: [] },
    { what: 'everything, with automatic refresh off', after: settings('G/2', [], false), reload: [] },
  ];
  for (const { what, after, reload } of cases)
    assert.deepEqual(tabsToReload(before, after, tabs).sort(), reload, what);
});
