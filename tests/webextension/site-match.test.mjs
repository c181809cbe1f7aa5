// The host a per-site entry matches, by the extension's own rule, on the
// table the app's rule (Vesmara/Settings/SiteMatch) is tested with too: both
// must say the same of every typed text.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import path from 'node:path';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const { checkedSettings, domainCovers, normaliseDomain } =
  await import(path.join(root, 'webextension/lib/settings.js'));
const table = JSON.parse(readFileSync(path.join(root, 'tests/data/settings/site-match.json'), 'utf8'));

test('the extension applies each typed domain to the host the app shows', () => {
  for (const { typed, host, kind, why } of table) {
    const label = `${JSON.stringify(typed)}: ${why}`;
    const { settings } = checkedSettings({ siteSettings: JSON.stringify([{ domain: typed, userAgent: 'Agent/1.0' }]) });
    if (kind === 'none') {
      assert.equal(settings.sites.length, 0, label);
      continue;
    }
    assert.equal(normaliseDomain(typed), host, label);
    assert.deepEqual(settings.sites.map((site) => site.domain), [host], label);
    // A name covers itself and the names under it (an address has none).
    assert.equal(domainCovers(host, host), true, label);
    if (kind === 'name') assert.equal(domainCovers(host, `www.${host}`), true, label);
    assert.equal(kind === 'address', /^(\d{1,3}(\.\d{1,3}){3}|\[.*\])$/.test(host), label);
  }
});
