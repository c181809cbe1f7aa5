// The popup: the settings in use, the presets Vesmara shares, and buttons
// to use a preset for every site or for the current one, or to reset. It
// talks to the native host directly, so it can tell when the host is
// missing, then asks the background to apply what was saved.

import { HostError, SettingsReplyError, requestSettings, saveSiteList, sendOnce } from '../lib/host.js';
import { checkedSettings, effectiveSetting, normaliseDomain, parseSiteSettings, serialiseSiteSettings, webHostname } from '../lib/settings.js';

const api = globalThis.browser ?? globalThis.chrome;
const $ = (id) => document.getElementById(id);

const VIEWPORT_LABELS = { Desktop: 'Desktop layout', Tablet: 'Tablet layout', Mobile: 'Mobile layout' };

let site = '';          // host name of the page the popup is about
let settings = null;    // the settings of checkedSettings(), from the last reply
let siteListReadable = true;
let siteListText = '';  // the site list as the host gave it, plain slashes

// The page the popup is about: the tab named in the address (?tab=ID), or
// the active tab of the window the popup belongs to.
async function currentSite() {
  const named = Number(new URLSearchParams(location.search).get('tab'));
  try {
    const tab = Number.isInteger(named) && named > 0
      ? await api.tabs.get(named)
      : (await api.tabs.query({ active: true, currentWindow: true }))[0];
    return tab ? webHostname(tab.url) : '';
  } catch {
    return '';
  }
}

function showProblem(error) {
  const box = $('problem');
  if (!error) {
    box.hidden = true;
    return;
  }
  $('problem-text').textContent = error instanceof HostError || error instanceof SettingsReplyError
    ? error.message : `Something went wrong: ${error.message}`;
  $('problem-detail').textContent = error.browserMessage ? `The browser said: ${error.browserMessage}` : '';
  box.hidden = false;
}

function say(text) {
  $('done').textContent = text;
}

function describe(userAgent, viewport) {
  return {
    ua: userAgent ? userAgent : 'The browser’s own user agent',
    viewport: viewport ? VIEWPORT_LABELS[viewport] : '',
  };
}

function render(presets) {
  const global = describe(settings.userAgent, settings.globalViewport);
  $('global-ua').textContent = global.ua;
  $('global-viewport').textContent = global.viewport;

  $('site-name').textContent = site || '(not a web page)';
  const applied = site ? effectiveSetting(settings, site) : null;
  const entry = applied?.domain ? settings.sites.find((s) => s.domain === applied.domain) : null;
  if (entry) {
    const own = describe(entry.userAgent, entry.viewport);
    $('site-ua').textContent = own.ua;
    $('site-viewport').textContent = own.viewport + (entry.domain !== site ? ` (from ${entry.domain})` : '');
  } else {
    $('site-ua').textContent = site ? 'The setting for all sites' : '—';
    $('site-viewport').textContent = '';
  }
  $('remove-site').hidden = !entry || !siteListReadable;

  if (presets) {
    const list = $('presets');
    list.replaceChildren();
    $('presets-empty').hidden = presets.length > 0;
    const template = $('preset-row');
    for (const preset of presets) {
      const row = template.content.firstElementChild.cloneNode(true);
      row.querySelector('.name').textContent = preset.name;
      row.querySelector('.ua').textContent = preset.userAgent || 'The browser’s own user agent';
      row.querySelector('.ua').title = preset.userAgent;
      row.dataset.name = preset.name;
      const global = row.querySelector('[data-scope="global"]');
      const own = row.querySelector('[data-scope="site"]');
      global.addEventListener('click', () => useForAllSites(preset));
      own.addEventListener('click', () => useForThisSite(preset));
      own.disabled = !site || !siteListReadable;
      list.append(row);
    }
  }
}

function readPresets(message) {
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

// What the extension left out, as the background last applied the settings:
// settings that cannot apply, or that the browser did not take.
async function showNotices() {
  const status = await api.runtime.sendMessage({ type: 'vesmara-status' }).catch(() => null);
  const notices = [...status?.problems ?? []];
  if (status?.problemCount > notices.length) notices.push(`… and ${status.problemCount - notices.length} more.`);
  if (status?.state === 'error' && status.error) notices.unshift(`The settings could not be applied: ${status.error}`);
  $('notice-list').replaceChildren(...notices.map((text) => {
    const item = document.createElement('li');
    item.textContent = text;
    return item;
  }));
  $('notices').hidden = notices.length === 0;
}

async function refresh(withPresets) {
  const presets = withPresets ? readPresets((await sendOnce(api.runtime, { function: 'getPresets' })).message) : null;
  const reply = await requestSettings((message) => sendOnce(api.runtime, message));
  const checked = checkedSettings(reply);
  settings = checked.settings;
  siteListText = typeof reply.siteSettings === 'string' ? reply.siteSettings : '';
  // An unreadable list must not be overwritten with a list of one.
  siteListReadable = !checked.problems.some((problem) => problem.list);
  render(presets);
  await showNotices();
}

// Saves, then has the background apply at once (saving does not raise the
// host's "changed" flag: the one who saved knows).
async function save(message, done) {
  for (const button of document.querySelectorAll('button')) button.disabled = true;
  try {
    await (typeof message === 'function' ? message() : sendOnce(api.runtime, message));
    const applied = await api.runtime.sendMessage({ type: 'vesmara-sync' });
    if (applied && applied.ok === false) throw new Error(applied.error);
    showProblem(null);
    say(done);
  } catch (error) {
    showProblem(error);
    say('');
  } finally {
    for (const button of document.querySelectorAll('button')) button.disabled = false;
    await refresh(true).catch(showProblem);
  }
}

function useForAllSites(preset) {
  return save({ function: 'saveSettings', userAgent: preset.userAgent, globalViewport: preset.viewport || '' },
    `All sites now use “${preset.name}”.`);
}

// Saves a change to the site list as the host holds it now: when the app or
// the command line changed the list since the popup read it, the host says
// so, and the list is read again and the change made again on it.
function saveSiteChange(change, done) {
  return save(() => saveSiteList((message) => sendOnce(api.runtime, message), async () => {
    await refresh(false);
    // An unreadable list must not be overwritten with a list of one.
    if (!siteListReadable) throw new SettingsReplyError('The per-site list could not be read, so it is left as it is.');
    return { text: siteListText };
  }, () => {
    const list = parseSiteSettings(serialiseSiteSettings(settings.siteList));
    const at = list.findIndex((entry) => normaliseDomain(entry.domain) === site);
    return serialiseSiteSettings(change(list, at));
  }), done);
}

function useForThisSite(preset) {
  return saveSiteChange((entries, at) => {
    const entry = { domain: at >= 0 ? entries[at].domain : site, userAgent: preset.userAgent, viewport: preset.viewport || '' };
    if (at >= 0) entries[at] = entry;
    else entries.push(entry);
    return entries;
  }, `${site} now uses “${preset.name}”.`);
}

// Removes the entry in force here, which may be one for a parent domain.
function removeThisSite() {
  return saveSiteChange((entries) => {
    const applied = effectiveSetting(settings, site).domain;
    return entries.filter((entry) => normaliseDomain(entry.domain) !== applied);
  }, `${site} uses the setting for all sites again.`);
}

function reset() {
  return save({ function: 'forceExtensionReset' }, 'All settings are reset: the browser presents itself again.');
}

$('reset').addEventListener('click', reset);
$('remove-site').addEventListener('click', removeThisSite);

(async () => {
  site = await currentSite();
  try {
    await refresh(true);
  } catch (error) {
    showProblem(error);
    for (const button of document.querySelectorAll('button')) button.disabled = true;
  }
  document.body.dataset.ready = 'true';
})();
