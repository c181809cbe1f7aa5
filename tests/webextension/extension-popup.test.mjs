// The popup's decisions (popup/model.js): which side the switch opens on
// and what it shows, which preset is marked, what a save sends, what a
// reset says it clears and what the popup says when a change was not made
// or Vesmara is of another version.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { fileURLToPath } from 'node:url';
import path from 'node:path';

const resources = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../webextension');
const model = await import(path.join(resources, 'popup', 'model.js'));
const { checkedSettings, parseSiteSettings } = await import(path.join(resources, 'lib', 'settings.js'));

const SAFARI = 'Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/18.5 Safari/605.1.15';
const IPHONE = 'Mozilla/5.0 (iPhone; CPU iPhone OS 18_5 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/18.5 Mobile/15E148 Safari/604.1';
const presets = [
  { name: 'Default', userAgent: '' },
  { name: 'Safari (macOS)', userAgent: SAFARI, viewport: 'Desktop' },
  { name: 'Safari (iPhone)', userAgent: IPHONE, viewport: 'Mobile' },
  { name: 'Safari (iPhone), desktop layout', userAgent: IPHONE, viewport: 'Desktop' },
  { name: 'Safari (macOS), any layout', userAgent: SAFARI },
];

const settingsOf = (message) => checkedSettings(message).settings;
const stored = settingsOf({
  userAgent: IPHONE,
  globalViewport: 'Mobile',
  siteSettings: JSON.stringify([
    { domain: 'Example.com', userAgent: SAFARI },
    { domain: 'shop.example.com', userAgent: IPHONE, viewport: 'Desktop' },
    { domain: 'typed.org', userAgent: 'Mozilla/5.0 (typed in the app)', viewport: 'Tablet' },
  ]),
});

test('the switch opens on this site where it has a setting, and each side shows the setting in force', () => {
  const cases = [
    // site, scope, shown, the switch's first side
    ['example.com', 'site', { userAgent: SAFARI, viewport: '', domain: 'example.com', inherited: false, own: false }, 'site'],
    ['www.example.com', 'site', { userAgent: SAFARI, viewport: '', domain: 'example.com', inherited: false, own: false }, 'site'],
    ['shop.example.com', 'site', { userAgent: IPHONE, viewport: 'Desktop', domain: 'shop.example.com', inherited: false, own: false }, 'site'],
    ['other.net', 'site', { userAgent: IPHONE, viewport: 'Mobile', domain: null, inherited: true, own: false }, 'global'],
    ['example.com', 'global', { userAgent: IPHONE, viewport: 'Mobile', domain: null, inherited: false, own: false }, 'site'],
    ['', 'site', { userAgent: IPHONE, viewport: 'Mobile', domain: null, inherited: true, own: false }, 'global'],
  ];
  for (const [site, scope, shown, first] of cases) {
    assert.deepEqual(model.scopeSetting(stored, site, scope), shown, `${site || '(no page)'} ${scope}`);
    assert.equal(model.initialScope(stored, site), first, `${site || '(no page)'} opens on`);
  }
});

test('"This tab" shows the tab\'s own setting, or what its page gets without one, and the switch opens there', () => {
  const tab = { userAgent: IPHONE, viewport: 'Mobile', name: 'Safari (iPhone)' };
  const withOwn = settingsOf({
    userAgent: IPHONE, globalViewport: 'Mobile',
    siteSettings: JSON.stringify([{ domain: 'bank.example', userAgent: '', own: true }, { domain: 'example.com', userAgent: SAFARI }]),
  });
  const cases = [
    // site, tab's own, shown for "tab", the switch's first side
    ['example.com', tab, { userAgent: IPHONE, viewport: 'Mobile', domain: null, inherited: false, own: false }, 'tab'],
    ['', tab, { userAgent: IPHONE, viewport: 'Mobile', domain: null, inherited: false, own: false }, 'tab'],
    ['www.example.com', null, { userAgent: SAFARI, viewport: '', domain: 'example.com', inherited: true, own: false }, 'site'],
    ['bank.example', null, { userAgent: '', viewport: '', domain: 'bank.example', inherited: true, own: true }, 'site'],
    ['other.net', null, { userAgent: IPHONE, viewport: 'Mobile', domain: null, inherited: true, own: false }, 'global'],
  ];
  for (const [site, own, shown, first] of cases) {
    assert.deepEqual(model.scopeSetting(withOwn, site, 'tab', own), shown, `${site || '(no page)'} ${JSON.stringify(own)}`);
    assert.equal(model.initialScope(withOwn, site, own), first, `${site || '(no page)'} opens on`);
  }
  // An exception marks no preset, not even the browser's own one: it is not
  // that preset, it leaves the site alone whatever the global setting says.
  assert.equal(model.presetInUse(presets, model.scopeSetting(withOwn, 'bank.example', 'site')), null);
  assert.deepEqual(model.tabSettingMessage(5, presets[2]),
    { type: 'vesmara-tab', tabId: 5, setting: { userAgent: IPHONE, viewport: 'Mobile', name: 'Safari (iPhone)' } });
  assert.deepEqual(model.tabSettingMessage(5, null), { type: 'vesmara-tab', tabId: 5, setting: null });
});

test('"Don\'t change this site" turns the site\'s own entry into an exception, or adds one, and leaves the others as stored', () => {
  const list = (text) => JSON.parse(text);
  assert.deepEqual(list(model.siteListWithOwn(stored, 'shop.example.com'))[1], { domain: 'shop.example.com', own: true, userAgent: '' });
  assert.equal(list(model.siteListWithOwn(stored, 'shop.example.com')).length, 3);
  const added = list(model.siteListWithOwn(stored, 'www.example.com'));
  assert.deepEqual(added.at(-1), { domain: 'www.example.com', own: true, userAgent: '' }, 'an entry of its own, under example.com');
  assert.deepEqual(added[0], { domain: 'Example.com', userAgent: SAFARI });
  // And back: a preset for the site makes it an ordinary entry again.
  const back = settingsOf({ siteSettings: model.siteListWithOwn(stored, 'shop.example.com') });
  assert.deepEqual(list(model.siteListWithPreset(back, 'shop.example.com', presets[2]))[1],
    { domain: 'shop.example.com', userAgent: IPHONE, viewport: 'Mobile' });
});

test('the preset in use is the one with the setting\'s user agent and viewport, and only that one', () => {
  const cases = [
    [{ userAgent: IPHONE, viewport: 'Mobile' }, 'Safari (iPhone)'],
    [{ userAgent: IPHONE, viewport: 'Desktop' }, 'Safari (iPhone), desktop layout'],
    [{ userAgent: SAFARI, viewport: '' }, 'Safari (macOS), any layout'],
    [{ userAgent: SAFARI, viewport: 'Desktop' }, 'Safari (macOS)'],
    [{ userAgent: IPHONE, viewport: 'Tablet' }, null],
    [{ userAgent: 'Mozilla/5.0 (typed in the app)', viewport: 'Tablet' }, null],
    [{ userAgent: '', viewport: 'Mobile' }, null],
    [{ userAgent: '', viewport: '' }, 'Default'],
    [null, null],
  ];
  for (const [setting, name] of cases)
    assert.equal(model.presetInUse(presets, setting)?.name ?? null, name, JSON.stringify(setting));
  assert.equal(model.presetInUse([], { userAgent: IPHONE, viewport: 'Mobile' }), null);
});

test('a preset saved for all sites sets the global setting; for this site, the site\'s own entry in the list as stored', () => {
  assert.deepEqual(model.globalSaveMessage(presets[4]), { function: 'saveSettings', userAgent: SAFARI, globalViewport: '' });
  assert.deepEqual(model.globalSaveMessage(presets[2]), { function: 'saveSettings', userAgent: IPHONE, globalViewport: 'Mobile' });

  const listAfter = (text) => {
    assert.ok(!text.includes('"/') && text.includes('\\/'), 'slashes escaped as the app writes them');
    assert.ok(!text.includes('"viewport":""'), 'no empty viewport written');
    return parseSiteSettings(text);
  };
  // Replaced in place, the stored spelling of the domain kept.
  assert.deepEqual(listAfter(model.siteListWithPreset(stored, 'example.com', presets[2])), [
    { domain: 'Example.com', userAgent: IPHONE, viewport: 'Mobile' },
    { domain: 'shop.example.com', userAgent: IPHONE, viewport: 'Desktop' },
    { domain: 'typed.org', userAgent: 'Mozilla/5.0 (typed in the app)', viewport: 'Tablet' },
  ]);
  // A name under an entry gets one of its own; the entry around it stays.
  const added = listAfter(model.siteListWithPreset(stored, 'www.example.com', presets[4]));
  assert.equal(added.length, 4);
  assert.deepEqual(added[3], { domain: 'www.example.com', userAgent: SAFARI, viewport: '' });
  assert.deepEqual(stored.siteList.length, 3, 'the settings read are left as they were');

  // Removing takes the entry in force, which may be a parent domain's.
  const removed = listAfter(model.siteListWithout(stored, 'www.example.com'));
  assert.deepEqual(removed.map((entry) => entry.domain), ['shop.example.com', 'typed.org']);
});

test('the reset says what it clears before it clears anything', () => {
  assert.equal(model.resetSummary(settingsOf({})), null, 'nothing set, nothing to ask');
  assert.equal(model.resetSummary(settingsOf({ userAgent: SAFARI })),
    'This clears the user agent and layout for all sites. The browser then presents itself as it is. It cannot be undone.');
  assert.equal(model.resetSummary(settingsOf({ siteSettings: JSON.stringify([{ domain: 'a.com', userAgent: SAFARI }]) })),
    'This clears the setting for single sites (a.com). The browser then presents itself as it is. It cannot be undone.');
  assert.equal(model.resetSummary(stored),
    'This clears the user agent and layout for all sites and all 3 settings for single sites (example.com, shop.example.com, ' +
    'typed.org). The browser then presents itself as it is. It cannot be undone.');
  const many = settingsOf({ globalViewport: 'Tablet',
    siteSettings: JSON.stringify(Array.from({ length: 4000 }, (_, i) => ({ domain: `s${i}.com`, userAgent: SAFARI }))) });
  assert.match(model.resetSummary(many), /all 4,000 settings for single sites \(s0\.com, s1\.com, s2\.com and 3,997 more\)/);
  // A tab's own setting is something to reset too, alone or with the rest.
  assert.equal(model.resetSummary(settingsOf({}), 1),
    'This clears the setting of the tab that has one of its own. The browser then presents itself as it is. It cannot be undone.');
  assert.match(model.resetSummary(settingsOf({ userAgent: SAFARI }), 3),
    /^This clears the settings of the 3 tabs that have their own and the user agent and layout for all sites\./);
});

test('the command to copy names the browser where it must', () => {
  assert.equal(model.registerCommand(false), 'vesmara-extension --register');
  assert.equal(model.registerCommand(true), 'vesmara-extension --register --browser firefox');
});

test('a change the host did not make says what failed and that nothing changed, never that it was made', () => {
  const cases = [
    ['The settings could not be saved: attempt to write a readonly database',
      'The settings could not be saved: attempt to write a readonly database. Nothing was changed: the settings are as they were before.'],
    ['The settings could not be reset: database or disk is full.',
      'The settings could not be reset: database or disk is full. Nothing was changed: the settings are as they were before.'],
    ['', 'Vesmara’s helper program did not make the change. Nothing was changed: the settings are as they were before.'],
  ];
  for (const [reason, said] of cases) {
    assert.equal(model.refusedChangeText(reason), said, reason);
    assert.doesNotMatch(said, /now use|are reset/);
  }
});

test('a site list that did not read or did not come is never saved over', () => {
  const { problems } = checkedSettings({ siteSettings: '[{"domain":"a.example"}]' });
  assert.equal(model.siteListReadableIn(problems), false, 'unreadable');
  assert.equal(model.siteListReadableIn([{ leftOut: 'siteSettings', reason: 'too large' }]), false, 'left out by the host');
  assert.equal(model.siteListReadableIn([{ leftOut: 'userAgent', reason: 'too large' }]), true, 'another value left out');
  assert.equal(model.siteListReadableIn(checkedSettings({ siteSettings: '[]' }).problems), true);
});

test('where no presets are listed, the popup says why', () => {
  assert.match(model.presetsUnavailableText(null), /has not shared its presets yet/);
  assert.equal(model.presetsUnavailableText(new Error('they changed each of the 3 times')),
    'Vesmara’s presets could not be read: they changed each of the 3 times');
});

test('a host of another build says so, with both versions, and what to do', () => {
  const prefix = 'Vesmara and its browser extension are from different versions';
  const advice = 'Restart the browser, so that it loads the extension installed with Vesmara; where the extension was loaded ' +
    'by hand, load the one of the same build again. Nothing was changed: the settings are as they were before.';
  const cases = [
    [`${prefix}: the extension is 0.0.9, Vesmara is 0.1.0`, '0.0.9', `${prefix}: the extension is 0.0.9, Vesmara is 0.1.0. ${advice}`],
    [`${prefix}: Vesmara 0.1.0 does not know the message "nextYearsMessage".`, '0.2.0',
      `${prefix}: Vesmara 0.1.0 does not know the message "nextYearsMessage" (this extension is 0.2.0). ${advice}`],
    [`${prefix}: Vesmara 0.1.0 cannot read a message that names no function`, undefined,
      `${prefix}: Vesmara 0.1.0 cannot read a message that names no function. ${advice}`],
    ['', '0.2.0', `${prefix}: Vesmara’s helper program did not know the extension’s message (this extension is 0.2.0). ${advice}`],
    ['the extension is 1, Vesmara is 2', undefined, `${prefix}: the extension is 1, Vesmara is 2. ${advice}`],
  ];
  for (const [reason, version, said] of cases) {
    assert.equal(model.versionMismatchText(reason, version), said, reason);
    assert.doesNotMatch(said, /now use|are reset|--register/);
  }
});
