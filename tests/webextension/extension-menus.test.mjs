// The browser's own menus, keys and badge (lib/menus.js, and the save of
// lib/choices.js): which items there are and which are checked, what the
// browser must change between two tabs, what a click or a key chooses (the
// popup's own changes), and the badge's marks for the presets Vesmara ships.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import path from 'node:path';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const resources = path.join(root, 'webextension');
const menus = await import(path.join(resources, 'lib', 'menus.js'));
const { saveSiteChange } = await import(path.join(resources, 'lib', 'choices.js'));
const model = await import(path.join(resources, 'popup', 'model.js'));
const { checkedSettings, parseSiteSettings } = await import(path.join(resources, 'lib', 'settings.js'));
const { siteListFingerprint } = await import(path.join(resources, 'lib', 'host.js'));
const { MENU, COMMANDS } = menus;

const SAFARI = 'Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/18.5 Safari/605.1.15';
const IPHONE = 'Mozilla/5.0 (iPhone; CPU iPhone OS 18_5 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/18.5 Mobile/15E148 Safari/604.1';
const presets = [
  { name: 'Default', userAgent: '' },
  { name: 'Safari (macOS)', userAgent: SAFARI, viewport: 'Desktop' },
  { name: 'Safari (iPhone)', userAgent: IPHONE, viewport: 'Mobile' },
  { name: 'Safari (iPhone)', userAgent: IPHONE, viewport: 'Tablet' }, // a name stored twice by an older writer
  { name: 'Q&A bot', userAgent: 'QandA/1.0 (compatible; Askbot/2.0)' },
];
const listText = (list) => JSON.stringify(list);
const settingsOf = (message) => checkedSettings(message).settings;
const stored = settingsOf({
  userAgent: SAFARI, globalViewport: 'Desktop',
  siteSettings: listText([
    { domain: 'Example.com', userAgent: IPHONE, viewport: 'Mobile' },
    { domain: 'bank.example', userAgent: '', own: true },
    { domain: 'old.example', userAgent: '' }, // an exception as older writers stored it
    { domain: 'typed.org', userAgent: 'Mozilla/5.0 (typed in the app)' },
  ]),
});
const TAB = { userAgent: SAFARI, viewport: 'Desktop', name: 'Safari (macOS)' };
const item = (items, id) => items.find((entry) => entry.id === id);
const checkedIds = (items) => items.filter((entry) => entry.checked).map((entry) => entry.id);

test('the menus check what the popup marks, and offer only what can apply to the tab', () => {
  const cases = [
    // site, tab's own, checked items, enabled of [site, site-all, site-own, tab, tab-clear]
    ['example.com', null, ['site-preset:Safari (iPhone)'], [true, true, true, true, false]],
    ['shop.example.com', null, ['site-preset:Safari (iPhone)'], [true, true, true, true, false]], // the parent's entry
    ['bank.example', null, [MENU.siteOwn], [true, true, true, true, false]],
    ['www.old.example', null, [MENU.siteOwn], [true, true, true, true, false]],
    ['typed.org', null, [], [true, true, true, true, false]], // no preset is its user agent
    ['other.net', null, [], [true, false, true, true, false]], // the global setting is not the site's
    ['other.net', TAB, ['tab-preset:Safari (macOS)'], [true, false, true, true, true]],
    ['', TAB, ['tab-preset:Safari (macOS)'], [false, false, false, true, true]], // a page of the browser's own
  ];
  for (const [site, tabSetting, checked, enabled] of cases) {
    const items = menus.menuItems({ presets, settings: stored, site, tabId: 7, tabSetting });
    const what = `${site || '(no page)'}${tabSetting ? ', tab of its own' : ''}`;
    assert.deepEqual(checkedIds(items), checked, what);
    assert.deepEqual([MENU.site, MENU.siteAll, MENU.siteOwn, MENU.tab, MENU.tabClear].map((id) => item(items, id).enabled), enabled, what);
    for (const entry of items.filter((e) => e.parentId === MENU.site && e.type === 'checkbox'))
      assert.equal(entry.enabled, Boolean(site), `${what}: ${entry.id}`);
  }
  // Without a tab (the browser's own windows), nothing for a tab.
  const noTab = menus.menuItems({ presets, settings: stored, site: '', tabId: null, tabSetting: null });
  assert.ok(noTab.filter((e) => e.parentId === MENU.tab && e.type !== 'separator').every((e) => !e.enabled));
});

test('each preset is listed once under each menu, ids unique, and a title never turns into an access key', () => {
  const items = menus.menuItems({ presets, settings: stored, site: 'example.com', tabId: 7, tabSetting: null }, { accessKeys: true });
  const ids = items.map((entry) => entry.id);
  assert.equal(new Set(ids).size, ids.length);
  const under = (parent) => items.filter((e) => e.parentId === parent && e.type === 'checkbox').map((e) => e.title);
  const titles = ['Default', 'Safari (macOS) · Desktop', 'Safari (iPhone) · Mobile', 'Q&&A bot'];
  assert.deepEqual(under(MENU.site), titles);
  assert.deepEqual(under(MENU.tab), titles);
  for (const entry of items.filter((e) => e.parentId)) assert.ok(ids.indexOf(entry.parentId) < ids.indexOf(entry.id), entry.id);
  // Chromium shows "&" as it is.
  assert.equal(item(menus.menuItems({ presets, settings: stored, site: 'example.com', tabId: 7 }), 'site-preset:Q&A bot').title, 'Q&A bot');
  // No presets published yet: said, and nothing to click.
  const empty = menus.menuItems({ presets: [], settings: stored, site: 'example.com', tabId: 7 });
  assert.deepEqual(empty.filter((e) => e.parentId === MENU.site && e.type !== 'separator').map((e) => [e.title, e.enabled]),
    [['No presets: open the Vesmara app once', false], ['Use the setting for all sites here', true]]);
});

test('between two tabs only what differs is changed; other presets rebuild the menus', () => {
  const here = menus.menuItems({ presets, settings: stored, site: 'example.com', tabId: 7 });
  const there = menus.menuItems({ presets, settings: stored, site: 'bank.example', tabId: 8 });
  assert.deepEqual(menus.menuPlan(null, here), { rebuild: true, updates: [] });
  assert.deepEqual(menus.menuPlan(here, here), { rebuild: false, updates: [] });
  assert.deepEqual(menus.menuPlan(here, there), {
    rebuild: false,
    updates: [{ id: 'site-preset:Safari (iPhone)', changes: { checked: false } }, { id: MENU.siteOwn, changes: { checked: true } }],
  });
  const fewer = menus.menuItems({ presets: presets.slice(1), settings: stored, site: 'example.com', tabId: 7 });
  assert.equal(menus.menuPlan(here, fewer).rebuild, true);
});

test('a click or a key makes the popup\'s own change, decided on the list as it is saved', () => {
  const state = { presets, settings: stored, site: 'www.example.com', tabId: 7, tabSetting: null };
  const iphone = presets[2];
  const sitePreset = menus.menuChoice('site-preset:Safari (macOS)', state);
  assert.equal(sitePreset.kind, 'site');
  assert.equal(sitePreset.change(stored), model.siteListWithPreset(stored, 'www.example.com', presets[1]));
  assert.equal(menus.menuChoice(MENU.siteAll, state).change(stored), model.siteListWithout(stored, 'www.example.com'));
  assert.deepEqual(menus.menuChoice('tab-preset:Safari (iPhone)', state),
    { kind: 'tab', tabId: 7, setting: model.tabSettingMessage(7, iphone).setting, done: 'This tab now uses “Safari (iPhone)”, whatever the site.' });
  assert.equal(menus.menuChoice(MENU.tabClear, state).setting, null);

  // "Don't change this site" turns the exception on, and off again, on the
  // list it is given: the menu may have shown an older one.
  const toggle = menus.commandChoice(COMMANDS.toggleSite, { ...state, site: 'other.net' });
  const on = settingsOf({ siteSettings: toggle.change(stored) });
  assert.deepEqual(parseSiteSettings(toggle.change(stored)).at(-1), { domain: 'other.net', userAgent: '', viewport: '', own: true });
  assert.equal(toggle.done, 'other.net now presents the browser as it is.');
  assert.equal(menus.keepsBrowserOwn(on, 'other.net'), true);
  const off = menus.commandChoice(COMMANDS.toggleSite, { ...state, site: 'other.net' });
  assert.deepEqual(parseSiteSettings(off.change(on)).map((e) => e.domain), parseSiteSettings(listText(stored.siteList)).map((e) => e.domain));
  assert.equal(off.done, 'other.net is changed by Vesmara again.');
  // An exception of a parent domain is the one in force: it goes.
  const parent = menus.menuChoice(MENU.siteOwn, { ...state, site: 'www.bank.example' }).change(stored);
  assert.ok(!parseSiteSettings(parent).some((e) => e.domain === 'bank.example'));

  // Nothing to do: a preset gone since the menu was made, a site item on a
  // page of no site, a tab item without a tab, the popup's own key.
  for (const [id, s] of [
    ['site-preset:Gone', state], [MENU.siteOwn, { ...state, site: '' }], ['site-preset:Default', { ...state, settings: null }],
    ['tab-preset:Default', { ...state, tabId: null }], ['separator', state],
  ]) assert.equal(menus.menuChoice(id, s), null, id);
  assert.equal(menus.commandChoice(COMMANDS.openPopup, state), null);
});

test('a site\'s change from the menus is saved on the host\'s list of the moment, and never on one that did not read', async () => {
  let list = listText([{ domain: 'a.example', userAgent: SAFARI }]);
  const sent = [];
  let others = 1; // another program saves once between our read and our save
  const request = async (message) => {
    if (message.function === 'getSettings') return { message: { userAgent: '', siteSettings: list } };
    sent.push(message);
    if (message.siteSettingsBase !== siteListFingerprint(list)) return { message: { siteSettingsChanged: 'true' } };
    if (others-- > 0) {
      list = listText([...JSON.parse(list), { domain: 'cli.example', userAgent: SAFARI }]);
      return { message: { siteSettingsChanged: 'true' } };
    }
    list = message.siteSettings;
    return {};
  };
  const choice = menus.commandChoice(COMMANDS.toggleSite, { presets, settings: stored, site: 'b.example', tabId: 1 });
  await saveSiteChange(request, choice.change);
  assert.deepEqual(JSON.parse(list).map((e) => [e.domain, e.own === true]), [['a.example', false], ['cli.example', false], ['b.example', true]]);

  sent.length = 0;
  const unreadable = async (message) => (message.function === 'getSettings' ? { message: { siteSettings: '{not a list' } } : {});
  await assert.rejects(saveSiteChange(unreadable, choice.change), /could not be read/);
  assert.deepEqual(sent, []);
});

test('the badge marks what each shipped preset presents itself as', () => {
  const shipped = JSON.parse(readFileSync(path.join(root, 'Vesmara', 'Resources', 'Presets.json'), 'utf8'));
  const cases = {
    'Default (Don\'t Change)': '',
    'Safari (iOS)': 'iOS',
    'Safari (iPadOS)': 'iOS',
    'Google Chrome 145 (Android)': 'AND',
    'Samsung Internet (Android)': 'AND',
    'Firefox (Android)': 'AND',
    'Google Chrome 144 (Windows)': 'WIN',
    'Internet Explorer (Windows)': 'WIN',
    'Safari (macOS)': 'MAC',
    'Firefox (macOS)': 'MAC',
    'Google Chrome 144 (Linux)': 'LNX',
    'Googlebot (Smartphone)': 'BOT', // names Android too
    'Applebot': 'BOT', // names a Mac too
    'ChatGPT-User': 'BOT',
    'PlayStation 5': 'UA',
  };
  for (const [name, mark] of Object.entries(cases)) {
    const preset = shipped.find((p) => p.name === name);
    assert.ok(preset, name);
    assert.equal(menus.badgeMark(preset.userAgent, preset.viewport ?? ''), mark, name);
  }
  assert.equal(menus.badgeMark('Mozilla/5.0 (X11; CrOS x86_64 14541.0.0) AppleWebKit/537.36 Chrome/144.0.0.0 Safari/537.36'), 'CrOS');
  // A layout alone, the browser's own user agent.
  assert.deepEqual(['Mobile', 'Tablet', 'Desktop', ''].map((v) => menus.badgeMark('', v)), ['MOB', 'TBL', 'DSK', '']);
});

test('the badge says whether Vesmara changes the tab, and by which setting', () => {
  const cases = [
    // site, tab's own, settings, badge
    ['example.com', null, stored, { text: 'iOS', title: 'Vesmara: example.com uses “Safari (iPhone)”', color: menus.BADGE_COLORS.settings }],
    ['other.net', null, stored, { text: 'MAC', title: 'Vesmara: all sites use “Safari (macOS)”', color: menus.BADGE_COLORS.settings }],
    ['typed.org', null, stored, { text: 'UA', title: 'Vesmara: typed.org uses “a user agent of its own”', color: menus.BADGE_COLORS.settings }],
    ['bank.example', null, stored, { text: '', title: 'Vesmara: bank.example is not changed', color: null }],
    ['old.example', null, stored, { text: '', title: 'Vesmara: old.example is not changed', color: null }],
    ['other.net', null, settingsOf({}), { text: '', title: 'Vesmara', color: null }],
    ['', null, stored, { text: '', title: 'Vesmara', color: null }],
    // A tab's own identity is marked as such, on any page, its preset named.
    ['bank.example', TAB, stored, { text: 'TAB', title: 'Vesmara: this tab uses “Safari (macOS)”', color: menus.BADGE_COLORS.tab }],
    ['', { userAgent: IPHONE, viewport: 'Mobile', name: '' }, stored,
      { text: 'TAB', title: 'Vesmara: this tab uses “Safari (iPhone)”', color: menus.BADGE_COLORS.tab }],
  ];
  for (const [site, tabSetting, settings, badge] of cases)
    assert.deepEqual(menus.badgeFor({ settings, site, tabSetting, presets }), badge, `${site || '(no page)'}${tabSetting ? ' (tab)' : ''}`);
});

test('in a container the badge follows the container, after the site entries', () => {
  const withContainers = settingsOf({
    userAgent: SAFARI, globalViewport: 'Desktop',
    siteSettings: listText([{ domain: 'example.com', userAgent: IPHONE, viewport: 'Mobile' }]),
    containerSettings: JSON.stringify([
      { name: 'Work', userAgent: 'Mozilla/5.0 (X11; Linux x86_64; rv:147.0) Gecko/20100101 Firefox/147.0', viewport: '' },
      { name: 'Banking', userAgent: '', viewport: '', own: true },
    ]),
  });
  const cases = [
    // site, container, badge
    ['other.net', 'Work', { text: 'LNX', title: 'Vesmara: the container “Work” uses “a user agent of its own”', color: menus.BADGE_COLORS.settings }],
    ['example.com', 'Work', { text: 'iOS', title: 'Vesmara: example.com uses “Safari (iPhone)”', color: menus.BADGE_COLORS.settings }],
    ['other.net', 'Banking', { text: '', title: 'Vesmara: the container “Banking” is not changed', color: null }],
    ['other.net', 'Shopping', { text: 'MAC', title: 'Vesmara: all sites use “Safari (macOS)”', color: menus.BADGE_COLORS.settings }],
    ['other.net', null, { text: 'MAC', title: 'Vesmara: all sites use “Safari (macOS)”', color: menus.BADGE_COLORS.settings }],
  ];
  for (const [site, container, badge] of cases)
    assert.deepEqual(menus.badgeFor({ settings: withContainers, site, presets, container }), badge, `${site} in ${container}`);
});
