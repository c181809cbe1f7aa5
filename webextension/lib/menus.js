// What the browser's own menus, keys and toolbar badge offer and show, apart
// from the browser (lib/choices.js makes the calls):
//   - the context menu of the page and of the toolbar button: "Use for this
//     site" with the presets, "Don't change this site", "This tab only" with
//     the presets, each item checked as the popup would mark it;
//   - what a click on an item, or a key, chooses: the popup's own changes
//     (popup/model.js), so a choice made here is the one made there;
//   - the badge's short mark for the setting a tab's page gets.

import { effectiveSetting, settingInForce } from './settings.js';
import { presetInUse, siteListWithOwn, siteListWithPreset, siteListWithout, tabSettingMessage } from '../popup/model.js';

// The manifests' "commands": one opens the popup (the browser's own name for
// it), one turns the current site's exception on or off.
export const COMMANDS = { openPopup: '_execute_action', toggleSite: 'toggle-site' };

export const MENU = {
  site: 'site', siteAll: 'site-all', siteOwn: 'site-own', tab: 'tab', tabClear: 'tab-clear',
};
const SITE_PRESET = 'site-preset:';
const TAB_PRESET = 'tab-preset:';

// Whether the site keeps the browser as it is: its entry in force says so.
// An entry of neither user agent nor layout means the same (a list stored
// by an older writer, or the settings in force as the background keeps
// them between starts, which do not name the exception).
export function keepsBrowserOwn(settings, site) {
  if (!site) return false;
  const applied = effectiveSetting(settings, site);
  return Boolean(applied.domain) && (applied.own || (!applied.userAgent && !applied.viewport));
}

// The presets as each menu lists them: each name once (the first, as the
// command line's name lookups take it).
function listed(presets) {
  const seen = new Set();
  return (presets ?? []).filter((preset) => !seen.has(preset.name) && seen.add(preset.name));
}

const label = (preset) => (preset.viewport ? `${preset.name} · ${preset.viewport}` : preset.name);

// The items of the menus, parents before their children, for a tab:
// state: {presets, settings (checkedSettings' form), site (the page's host
// name, '' for none), tabId (null for none), tabSetting (the tab's own, or
// null)}. Each item: {id, parentId?, type ('normal', 'checkbox',
// 'separator'), title, checked?, enabled}. accessKeys: the browser reads
// "&" in a title as the mark of an access key (Firefox), so a name's own is
// doubled.
export function menuItems(state, { accessKeys = false } = {}) {
  const { settings, site = '', tabId = null, tabSetting = null } = state;
  const presets = listed(state.presets);
  const text = (title) => (accessKeys ? title.replaceAll('&', '&&') : title);
  const hasSite = Boolean(site) && Boolean(settings);
  const hasTab = tabId !== null && tabId >= 0;
  const applied = hasSite ? effectiveSetting(settings, site) : null;
  const own = hasSite && keepsBrowserOwn(settings, site);
  const siteInUse = applied?.domain && !own ? presetInUse(presets, applied) : null;
  const tabInUse = tabSetting ? presetInUse(presets, { userAgent: tabSetting.userAgent, viewport: tabSetting.viewport ?? '' }) : null;
  const none = (parentId) => ({
    id: `${parentId}-none`, parentId, type: 'normal', title: 'No presets: open the Vesmara app once', enabled: false,
  });
  const presetItems = (parentId, prefix, inUse, enabled) => (presets.length ? presets.map((preset) => ({
    id: prefix + preset.name, parentId, type: 'checkbox', title: text(label(preset)), checked: preset === inUse, enabled,
  })) : [none(parentId)]);
  return [
    { id: MENU.site, type: 'normal', title: 'Use for this site', enabled: hasSite },
    ...presetItems(MENU.site, SITE_PRESET, siteInUse, hasSite),
    { id: `${MENU.site}-separator`, parentId: MENU.site, type: 'separator', title: '', enabled: true },
    {
      id: MENU.siteAll, parentId: MENU.site, type: 'normal', title: 'Use the setting for all sites here',
      enabled: hasSite && Boolean(applied?.domain),
    },
    { id: MENU.siteOwn, type: 'checkbox', title: 'Don’t change this site', checked: own, enabled: hasSite },
    { id: MENU.tab, type: 'normal', title: 'This tab only', enabled: hasTab },
    ...presetItems(MENU.tab, TAB_PRESET, tabInUse, hasTab),
    { id: `${MENU.tab}-separator`, parentId: MENU.tab, type: 'separator', title: '', enabled: true },
    {
      id: MENU.tabClear, parentId: MENU.tab, type: 'normal', title: 'Stop using a setting of its own in this tab',
      enabled: hasTab && Boolean(tabSetting),
    },
  ];
}

// What the browser must do to show `next` where it shows `previous` (null:
// nothing of ours, or not known): {rebuild: true} when the items are others
// or in another order, else the changes of title, check and state, item by
// item ({id, changes}).
export function menuPlan(previous, next) {
  const shape = (items) => items.map((item) => `${item.id}\n${item.parentId ?? ''}\n${item.type}`).join('\n\n');
  if (!previous || shape(previous) !== shape(next)) return { rebuild: true, updates: [] };
  const updates = [];
  next.forEach((item, index) => {
    const before = previous[index];
    const changes = {};
    if (item.title !== before.title) changes.title = item.title;
    if (item.type === 'checkbox' && item.checked !== before.checked) changes.checked = item.checked;
    if (item.enabled !== before.enabled) changes.enabled = item.enabled;
    if (Object.keys(changes).length) updates.push({ id: item.id, changes });
  });
  return { rebuild: false, updates };
}

// What a click on a menu item chooses, for the state the menus were made
// for (as menuItems), or null for nothing:
//   {kind: 'site', site, change(settings) -> the site list's new text, done}
//     a change of the site list, made on the list as the host holds it when
//     the change is saved (the popup's way);
//   {kind: 'tab', tabId, setting (or null), done}: the tab's own setting.
// done: what happened, in words.
export function menuChoice(id, state) {
  const { site = '', tabId = null } = state;
  const presets = listed(state.presets);
  const id_ = String(id);
  const named = (prefix) => presets.find((preset) => prefix + preset.name === id_) ?? null;
  if (site && state.settings) {
    if (id_ === MENU.siteOwn) return toggleSite(site);
    if (id_ === MENU.siteAll)
      return { kind: 'site', site, change: (read) => siteListWithout(read, site), done: `${site} uses the setting for all sites again.` };
    const preset = id_.startsWith(SITE_PRESET) ? named(SITE_PRESET) : null;
    if (preset)
      return { kind: 'site', site, change: (read) => siteListWithPreset(read, site, preset), done: `${site} now uses “${preset.name}”.` };
  }
  if (tabId !== null && tabId >= 0) {
    if (id_ === MENU.tabClear) return { kind: 'tab', tabId, setting: null, done: 'This tab uses the settings for its sites again.' };
    const preset = id_.startsWith(TAB_PRESET) ? named(TAB_PRESET) : null;
    if (preset)
      return { kind: 'tab', tabId, setting: tabSettingMessage(tabId, preset).setting, done: `This tab now uses “${preset.name}”, whatever the site.` };
  }
  return null;
}

// "Don't change this site" and its key: the exception goes where the site
// has one in force (its entry, or a parent domain's, as the popup's "Use the
// setting for all sites here"), else the site gets one. Decided on the list
// as saved, not as the menu last showed it.
function toggleSite(site) {
  let removed = false;
  return {
    kind: 'site', site,
    change: (read) => {
      removed = keepsBrowserOwn(read, site);
      return removed ? siteListWithout(read, site) : siteListWithOwn(read, site);
    },
    get done() {
      return removed ? `${site} is changed by Vesmara again.` : `${site} now presents the browser as it is.`;
    },
  };
}

// What a key chooses (as menuChoice), or null.
export function commandChoice(command, state) {
  return command === COMMANDS.toggleSite ? menuChoice(MENU.siteOwn, state) : null;
}

// The badge's mark for a user agent: what it presents itself as, in at most
// four letters. Crawlers first (a crawler's phone names Android), then the
// platform; a user agent of none of them "UA". Without a user agent, the
// layout alone: "MOB", "TBL", "DSK".
const MARKS = [
  [/bot\b|crawl|spider/i, 'BOT'],
  [/\b(iPhone|iPad|iPod)\b/, 'iOS'],
  [/\bAndroid\b/, 'AND'],
  [/\bCrOS\b/, 'CrOS'],
  [/\bWindows\b/, 'WIN'],
  [/\bMacintosh\b|\bMac OS X\b/, 'MAC'],
  [/\bLinux\b|\bX11\b/, 'LNX'],
];
const LAYOUT_MARKS = { Mobile: 'MOB', Tablet: 'TBL', Desktop: 'DSK' };

export function badgeMark(userAgent, viewport = '') {
  if (userAgent) return MARKS.find(([pattern]) => pattern.test(userAgent))?.[1] ?? 'UA';
  return LAYOUT_MARKS[viewport] ?? '';
}

// A tab's own identity keeps its own mark: whatever its preset, the tab
// differs from what its sites get.
export const TAB_MARK = 'TAB';
export const BADGE_COLORS = { tab: '#3457d5', settings: '#4a4a55', failed: '#b3261e' };

// The toolbar badge for a tab: {text, title, color}. Nothing when Vesmara
// leaves the page as the browser is (no setting, or the site's exception);
// the tab's own setting, whatever the page, as TAB_MARK.
// container: the name of the tab's container, or null (none, or not Firefox).
export function badgeFor({ settings, site = '', tabSetting = null, presets = [], container = null }) {
  const nameOf = (setting) => presetInUse(presets, setting)?.name ?? (setting.userAgent ? 'a user agent of its own' : 'the browser’s own');
  if (tabSetting) {
    return {
      text: TAB_MARK, color: BADGE_COLORS.tab,
      title: `Vesmara: this tab uses “${tabSetting.name || nameOf({ userAgent: tabSetting.userAgent, viewport: tabSetting.viewport ?? '' })}”`,
    };
  }
  if (!site || !settings) return { text: '', title: 'Vesmara', color: null };
  if (keepsBrowserOwn(settings, site)) return { text: '', title: `Vesmara: ${site} is not changed`, color: null };
  const inForce = settingInForce(settings, site, null, container);
  if (inForce.own) return { text: '', title: `Vesmara: the container “${inForce.container}” is not changed`, color: null };
  const text = badgeMark(inForce.userAgent, inForce.viewport);
  if (!text) return { text: '', title: 'Vesmara', color: null };
  const who = inForce.source === 'site' ? site : inForce.source === 'container' ? `the container “${inForce.container}”` : 'all sites';
  const verb = inForce.source === 'global' ? 'use' : 'uses';
  return { text, title: `Vesmara: ${who} ${verb} “${nameOf(inForce)}”`, color: BADGE_COLORS.settings };
}
