// The order of precedence by the extension's own rule, on the table the
// app's rule (Vesmara/Settings/SettingOrder) is tested with too.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import path from 'node:path';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const { checkedSettings, serialiseSiteSettings, settingInForce } =
  await import(path.join(root, 'webextension/lib/settings.js'));
const table = JSON.parse(readFileSync(path.join(root, 'tests/data/settings/setting-order.json'), 'utf8'));

test('the extension gives each document the setting the shared table says', () => {
  assert.ok(table.cases.length > 0);
  for (const { why, global, sites, tab, host, containers = [], inContainer = null, expect } of table.cases) {
    const { settings, problems } = checkedSettings({
      userAgent: global.userAgent, globalViewport: global.viewport, siteSettings: JSON.stringify(sites),
      containerSettings: JSON.stringify(containers),
    });
    assert.ok(!problems.some((problem) => problem.list || problem.containerList), why);
    const got = settingInForce(settings, host, tab, inContainer);
    assert.deepEqual({
      source: got.source, domain: got.domain ?? '', ...(got.container ? { container: got.container } : {}),
      userAgent: got.userAgent, viewport: got.viewport ?? '', own: got.own, changes: Boolean(got.userAgent || got.viewport),
    }, expect, why);
  }
});

test('an "own" entry is written as the app writes it and read back; another type spoils the list, as in the app', () => {
  const text = serialiseSiteSettings([
    { domain: 'bank.example', userAgent: '', viewport: '', own: true },
    { domain: 'shop.example', userAgent: 'Site/1.0', viewport: 'Tablet' },
  ]);
  assert.equal(text, '[{"domain":"bank.example","own":true,"userAgent":""},{"domain":"shop.example","userAgent":"Site\\/1.0","viewport":"Tablet"}]');
  const { settings } = checkedSettings({ siteSettings: text });
  assert.deepEqual(settings.sites.find((site) => site.domain === 'bank.example'),
    { domain: 'bank.example', userAgent: '', viewport: '', own: true });
  for (const own of ['"yes"', '1', '{}']) {
    const { problems } = checkedSettings({ siteSettings: `[{"domain":"a.example","userAgent":"","own":${own}}]` });
    assert.ok(problems.some((problem) => problem.list), own);
  }
});
