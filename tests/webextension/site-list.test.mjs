// The per-site list's rules as the extension applies them, on the table the
// app's own (Vesmara/Settings/SiteList) is tested with too: which entries
// name the same site, what each entry of a list does, the limit and the
// list's fingerprint must come out the same on both sides.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import path from 'node:path';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const { checkedSettings, siteEntryEffects } = await import(path.join(root, 'webextension/lib/settings.js'));
const { MAX_SITES } = await import(path.join(root, 'webextension/lib/constants.js'));
const { siteListFingerprint } = await import(path.join(root, 'webextension/lib/host.js'));
const table = JSON.parse(readFileSync(path.join(root, 'tests/data/settings/site-list.json'), 'utf8'));

const effects = (sites, options) => siteEntryEffects(sites, options).map((entry) => entry.effect);

test('the extension takes as many entries as the app says', () => {
  assert.equal(MAX_SITES, table.limit);
  const sites = Array.from({ length: table.limit + 1 }, (_, i) => ({ domain: `s${i}.example`, userAgent: 'A' }));
  const all = effects(sites, { maxSites: MAX_SITES });
  assert.equal(all[table.limit - 1], 'applies');
  assert.equal(all[table.limit], 'beyondLimit');
});

test('two entries name the same site exactly when the app says so', () => {
  for (const { a, b, same, why } of table.sameSite) {
    const label = `${JSON.stringify(a)} and ${JSON.stringify(b)}: ${why}`;
    for (const pair of [[a, b], [b, a]]) {
      const list = pair.map((domain) => ({ domain, userAgent: 'A' }));
      assert.equal(effects(list)[1] === 'sameSiteAsEarlier', same, label);
      // What the extension applies: one entry for the site, the other skipped.
      const { settings, problems } = checkedSettings({ siteSettings: JSON.stringify(list) });
      if (same) {
        assert.equal(settings.sites.length, 1, label);
        assert.match(problems[0].reason, /earlier entry has the same domain/, label);
      }
    }
  }
});

test('each entry does what the app says it does', () => {
  for (const { domain, effect, why } of table.domains)
    assert.deepEqual(effects([{ domain, userAgent: 'A' }]), [effect], `${JSON.stringify(domain)}: ${why}`);
  for (const { sites, effects: expected, why } of table.lists) {
    assert.deepEqual(effects(sites), expected, why);
    const { settings } = checkedSettings({ siteSettings: JSON.stringify(sites) });
    assert.equal(settings.sites.length, expected.filter((effect) => effect === 'applies').length, why);
  }
});

test('a list has the fingerprint the app gives it', () => {
  for (const { text, hash } of table.fingerprints) assert.equal(siteListFingerprint(text), hash, JSON.stringify(text));
});
