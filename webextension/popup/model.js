// What the popup decides, apart from the page: which setting the switch
// shows, which preset is marked, what a save sends or changes in the site
// list, what a reset clears, what it says when the host did not make a
// change or is of another build, and what to copy when the helper program
// is not set up.

import {
  containerEntryFor, containerNameKey, effectiveSetting, normaliseDomain, parseSiteSettings, readContainerList,
  serialiseContainerSettings, serialiseSiteSettings,
} from '../lib/settings.js';

export const VIEWPORT_LABELS = { Desktop: 'Desktop layout', Tablet: 'Tablet layout', Mobile: 'Mobile layout' };

// The command that sets the helper program up for this browser.
export function registerCommand(isFirefox) {
  return `vesmara-extension --register${isFirefox ? ' --browser firefox' : ''}`;
}

// The switch where the popup opens: "tab" when the tab has a setting of its
// own (tabSetting), "site" when the page has an entry of its own (or one of
// a parent domain), "container" when the tab's container (its name, or
// null) has one, else "global".
export function initialScope(settings, site, tabSetting = null, container = null) {
  if (tabSetting) return 'tab';
  if (site && effectiveSetting(settings, site).domain) return 'site';
  return container !== null && containerEntryFor(settings.containers, container) ? 'container' : 'global';
}

// The setting the switch's side shows: {userAgent, viewport, domain,
// inherited, own}. For "tab", the tab's own setting, or what its page gets
// without one (inherited: true); for "site", the entry in force on the page
// (domain: the entry's, which may be a parent's; own: it keeps the
// browser's own identity), or the setting for all sites (inherited: true)
// when there is none.
export function scopeSetting(settings, site, scope, tabSetting = null, container = null) {
  if (scope === 'container') {
    const entry = container === null ? null : containerEntryFor(settings.containers, container);
    if (entry) return { userAgent: entry.userAgent, viewport: entry.viewport ?? '', domain: null, inherited: false, own: entry.own };
    return { ...scopeSetting(settings, site, 'global'), inherited: true };
  }
  if (scope === 'tab') {
    if (tabSetting) return { userAgent: tabSetting.userAgent, viewport: tabSetting.viewport ?? '', domain: null, inherited: false, own: false };
    const page = site ? scopeSetting(settings, site, 'site') : scopeSetting(settings, site, 'global');
    return { ...page, inherited: true };
  }
  if (scope === 'site' && site) {
    const applied = effectiveSetting(settings, site);
    if (applied.domain) {
      return { userAgent: applied.userAgent, viewport: applied.viewport ?? '', domain: applied.domain, inherited: false, own: applied.own === true };
    }
  }
  return { userAgent: settings.userAgent, viewport: settings.globalViewport ?? '', domain: null, inherited: scope === 'site', own: false };
}

// The message that gives the background a tab's own setting (a preset, or
// null to clear it).
export function tabSettingMessage(tabId, preset) {
  return {
    type: 'vesmara-tab', tabId,
    setting: preset ? { userAgent: preset.userAgent, viewport: preset.viewport || '', name: preset.name } : null,
  };
}

// The site list as stored, in its JSON form, with `site` left as the
// browser is ("Don't change this site"): its own entry becomes one, or one
// is added.
export function siteListWithOwn(settings, site) {
  const list = parseSiteSettings(serialiseSiteSettings(settings.siteList));
  const at = list.findIndex((entry) => normaliseDomain(entry.domain) === site);
  const entry = { domain: at >= 0 ? list[at].domain : site, userAgent: '', viewport: '', own: true };
  if (at >= 0) list[at] = entry;
  else list.push(entry);
  return serialiseSiteSettings(list);
}

// The per-container list as stored, in its JSON form, with the entry for
// the container ({name, color} as the browser tells them) made `entry`
// ({userAgent, viewport} or {own: true}), in its place or at the end; null
// for none (the entry removed). The colour goes with it, for the app.
export function containerListWith(settings, container, entry) {
  const { list } = readContainerList(serialiseContainerSettings(settings.containerList ?? []));
  const name = containerNameKey(container.name);
  const at = list.findIndex((item) => containerNameKey(item.name) === name);
  if (!entry) return serialiseContainerSettings(list.filter((item) => containerNameKey(item.name) !== name));
  const made = entry.own ? { name, userAgent: '', viewport: '', own: true, color: container.color ?? '' }
    : { name, userAgent: entry.userAgent, viewport: entry.viewport || '', own: false, color: container.color ?? '' };
  if (at >= 0) list[at] = made;
  else list.push(made);
  return serialiseContainerSettings(list);
}

// The presets of a "getPresets" reply ({presets: text}): those with a name
// and a user agent; none where the text is not a list.
export function readPresets(message) {
  if (typeof message?.presets !== 'string') return [];
  try {
    const list = JSON.parse(message.presets);
    return Array.isArray(list)
      ? list.filter((p) => p && typeof p.name === 'string' && typeof p.userAgent === 'string')
      : [];
  } catch {
    return [];
  }
}

// The preset in use for a setting: the first whose user agent and viewport
// are the setting's (an empty user agent is the browser's own), or null (a
// user agent typed in the app, a viewport no preset has with it, or an
// entry that keeps the browser's own identity).
export function presetInUse(presets, setting) {
  if (!setting || setting.own) return null;
  return presets.find((preset) => preset.userAgent === setting.userAgent && (preset.viewport || '') === (setting.viewport || '')) ??
    null;
}

// The host's message that uses `preset` for all sites.
export function globalSaveMessage(preset) {
  return { function: 'saveSettings', userAgent: preset.userAgent, globalViewport: preset.viewport || '' };
}

// The site list as stored, in its JSON form, with `preset` used for `site`:
// an entry of the site's own, added, or replaced where it has one.
export function siteListWithPreset(settings, site, preset) {
  const list = parseSiteSettings(serialiseSiteSettings(settings.siteList));
  const at = list.findIndex((entry) => normaliseDomain(entry.domain) === site);
  const entry = { domain: at >= 0 ? list[at].domain : site, userAgent: preset.userAgent, viewport: preset.viewport || '' };
  if (at >= 0) list[at] = entry;
  else list.push(entry);
  return serialiseSiteSettings(list);
}

// The site list as stored, in its JSON form, without the entry in force on
// `site` (which may be a parent domain's), so that the setting for all
// sites applies there.
export function siteListWithout(settings, site) {
  const applied = effectiveSetting(settings, site).domain;
  return serialiseSiteSettings(parseSiteSettings(serialiseSiteSettings(settings.siteList))
    .filter((entry) => normaliseDomain(entry.domain) !== applied));
}

// What "Reset all settings" clears, in words, or null when nothing is set;
// ownTabs: how many tabs have a setting of their own.
export function resetSummary(settings, ownTabs = 0) {
  const parts = [];
  if (ownTabs) parts.push(ownTabs === 1 ? 'the setting of the tab that has one of its own' : `the settings of the ${ownTabs} tabs that have their own`);
  if (settings.userAgent || settings.globalViewport) parts.push('the user agent and layout for all sites');
  const domains = settings.siteList.map((entry) => normaliseDomain(entry.domain) || String(entry.domain));
  if (domains.length) {
    const named = domains.slice(0, 3).join(', ') + (domains.length > 3 ? ` and ${(domains.length - 3).toLocaleString('en-US')} more` : '');
    parts.push(`${domains.length === 1 ? 'the setting' : `all ${domains.length.toLocaleString('en-US')} settings`} for single sites (${named})`);
  }
  if (!parts.length) return null;
  // Containers' settings are not reset (nor kept in the backup the reset
  // takes): their tabs keep them, and the app removes them.
  const containers = (settings.containerList ?? []).map((entry) => entry.name);
  const kept = containers.length ? ` The ${containers.length === 1 ? 'container' : 'containers'} ${containers.join(', ')} ` +
    `${containers.length === 1 ? 'keeps its' : 'keep their'} own setting: remove it in the Vesmara app’s Settings tab.`
    : '';
  return `This clears ${parts.join(' and ')}. The browser then presents itself as it is${containers.length ? ' elsewhere' : ''}.` +
    `${kept} It cannot be undone.`;
}

// What the popup says when the host did not make a change (its error reply,
// "<what failed>: <why>"): that, and that nothing changed, in place of the
// confirmation.
export function refusedChangeText(reason) {
  const what = String(reason ?? '').trim().replace(/[.\s]+$/, '') || 'Vesmara’s helper program did not make the change';
  return `${what}. Nothing was changed: the settings are as they were before.`;
}

// How the host begins its answer to a message of another build.
export const MISMATCH_PREFIX = 'Vesmara and its browser extension are from different versions';

// What the popup says when the host is of another build than the extension
// (its error reply, which says what differs): that, with the extension's own
// version where the host did not name it, and what to do. The browser keeps
// running an extension it loaded before Vesmara was installed or updated
// until it starts again.
export function versionMismatchText(reason, extensionVersion) {
  let what = String(reason ?? '').trim().replace(/[.\s]+$/, '');
  if (!what.startsWith(MISMATCH_PREFIX))
    what = `${MISMATCH_PREFIX}: ${what || 'Vesmara’s helper program did not know the extension’s message'}`;
  if (extensionVersion && !what.includes(`extension is ${extensionVersion}`)) what += ` (this extension is ${extensionVersion})`;
  return `${what}. Restart the browser, so that it loads the extension installed with Vesmara; where the extension ` +
    'was loaded by hand, load the one of the same build again. Nothing was changed: the settings are as they were before.';
}

// Whether the site list as read may be saved back changed: not when it did
// not read, nor when the host left it out. A list of one would replace it.
export function siteListReadableIn(problems) {
  return !problems.some((problem) => problem.list || problem.leftOut === 'siteSettings');
}

// The same for the per-container list.
export function containerListReadableIn(problems) {
  return !problems.some((problem) => problem.containerList || problem.leftOut === 'containerSettings');
}

// What the popup says where it has no presets to list: why, when they could
// not be read.
export function presetsUnavailableText(error) {
  if (error) return `Vesmara’s presets could not be read: ${error.message}`;
  return 'Vesmara has not shared its presets yet. Open the Vesmara app once, then try again.';
}
