// The popup: whether Vesmara is reachable, one switch between the setting
// for all sites, the one for this site and this tab's own (kept by the
// background for as long as the tab is open), the presets Vesmara shares with
// the one in use marked (a click uses it for the switch's side), and a
// reset that asks first. It talks to the native host directly, over one
// connection while it is open (one host process reads a long list once and
// answers all its parts), so it can tell when the host is missing, then
// asks the background to apply what was saved. The decisions are in
// model.js.

import {
  HostConnection, HostError, HostMismatchError, HostRefusalError, ONE_CONNECTION, SettingsReplyError, checkedChange,
  extensionVersion, requestPresets, requestSettings, saveContainerList, saveSiteList,
} from '../lib/host.js';
import { checkedSettings, webHostname } from '../lib/settings.js';
import { DISGUISE_LIMITS } from '../lib/help.js';
import { showAccessNotice } from '../lib/access.js';
import {
  VIEWPORT_LABELS, containerListReadableIn, containerListWith, globalSaveMessage, initialScope, presetInUse, presetsUnavailableText, readPresets, refusedChangeText, registerCommand,
  resetSummary, scopeSetting, siteListReadableIn, siteListWithOwn, siteListWithPreset, siteListWithout, tabSettingMessage,
  versionMismatchText,
} from './model.js';

const api = globalThis.browser ?? globalThis.chrome;
const $ = (id) => document.getElementById(id);
const isFirefox = location.protocol === 'moz-extension:';
const host = new HostConnection(api.runtime);
const request = (message) => host.request(message);

let site = '';          // host name of the page the popup is about
let tabId = null;       // the tab it is about
let tabSetting = null;  // the tab's own setting, as the background keeps it
let ownTabs = 0;        // how many tabs have a setting of their own
let tabsZoomAlone = null; // whether the browser zooms a tab alone (the background found out)
let settings = null;    // the settings of checkedSettings(), from the last reply
let presets = [];
let presetsError = null; // why the presets could not be read, if so
let scope = null;       // 'global', 'site', 'tab' or 'container'
let siteListReadable = true;
let siteListText = '';  // the site list as the host gave it, plain slashes
// Firefox: the tab's container ({name, color} as the browser tells them),
// or null for a tab in none; its list may be saved only when it was read.
let container = null;
let containerListReadable = true;
let containerListText = '';  // the per-container list as the host gave it, plain slashes
let busy = false;

// The page the popup is about: the tab named in the address (?tab=ID), or
// the active tab of the window the popup belongs to.
async function currentSite() {
  const named = Number(new URLSearchParams(location.search).get('tab'));
  try {
    const tab = Number.isInteger(named) && named > 0
      ? await api.tabs.get(named)
      : (await api.tabs.query({ active: true, currentWindow: true }))[0];
    tabId = tab && tab.id >= 0 ? tab.id : null;
    container = await tabContainer(tab);
    return tab ? webHostname(tab.url) : '';
  } catch {
    return '';
  }
}

// The tab's container, where the browser has containers and the tab is in
// one (its cookie store is neither the default nor the private one).
async function tabContainer(tab) {
  const store = tab?.cookieStoreId;
  if (!api.contextualIdentities || !store || store === 'firefox-default' || store === 'firefox-private') return null;
  try {
    const identity = await api.contextualIdentities.get(store);
    return identity?.name ? { name: identity.name, color: identity.color ?? '' } : null;
  } catch {
    return null;
  }
}

function setConnection(state, text) {
  $('connection').dataset.state = state;
  $('connection').textContent = text;
}

// The host unreachable: the error alone, with the command to run where
// there is one. Otherwise a problem over the settings.
function showProblem(error) {
  const box = $('problem');
  if (!error) {
    box.hidden = true;
    return;
  }
  const known = error instanceof HostError || error instanceof SettingsReplyError;
  $('problem-text').textContent = error instanceof HostMismatchError
    ? versionMismatchText(error.reason, extensionVersion(api.runtime))
    : error instanceof HostRefusalError ? refusedChangeText(error.reason)
      : known ? error.message : `Something went wrong: ${error.message}`;
  $('problem-detail').textContent = error.browserMessage ? `The browser said: ${error.browserMessage}` : '';
  const command = error instanceof HostError && /--register/.test(error.message) ? registerCommand(isFirefox) : '';
  // Each word whole on its line.
  $('command').replaceChildren(...command.split(' ').flatMap((word, index) => {
    const piece = document.createElement('span');
    piece.className = 'word';
    piece.textContent = word;
    return index ? [' ', piece] : [piece];
  }));
  $('command-row').hidden = !command;
  box.hidden = false;
}

function say(text) {
  $('done').textContent = text;
}

function setBusy(on) {
  busy = on;
  for (const button of document.querySelectorAll('main button')) button.disabled = on;
  if (!on) render();
}

function render() {
  const here = scopeSetting(settings, site, scope, tabSetting, container?.name ?? null);
  for (const button of document.querySelectorAll('.scope button'))
    button.setAttribute('aria-checked', String(button.dataset.scope === scope));
  $('scope-site').title = site || 'This tab shows no web page.';
  $('scope-site').disabled = busy || !site;
  $('scope-tab').title = 'Every page of this tab, whatever the site, until the tab closes';
  $('scope-tab').disabled = busy || tabId === null;
  $('scope-tab').classList.toggle('own', Boolean(tabSetting));
  $('scope-container').hidden = !container;
  $('scope-container').title = container ? `Every tab of the container “${container.name}”` : '';
  $('scope-container').disabled = busy;

  const inUse = presetInUse(presets, here);
  $('scope-name').textContent = scope === 'global' ? 'All sites use' : scope === 'tab' ? 'This tab uses'
    : scope === 'container' ? `The container “${container?.name}” uses` : `${site} uses`;
  $('in-use-name').textContent = inUse ? inUse.name
    : here.own ? 'the browser as it is (not changed)'
      : (here.userAgent ? 'a user agent of its own' : 'the browser’s own user agent');
  $('in-use-ua').textContent = here.userAgent;
  $('in-use-ua').title = here.userAgent;
  $('in-use-ua').hidden = !here.userAgent || Boolean(inUse);
  const notes = [];
  if (here.viewport) notes.push(VIEWPORT_LABELS[here.viewport]);
  if (scope === 'site' && here.inherited) notes.push('the setting for all sites: it has none of its own');
  else if (scope === 'site' && here.domain !== site) notes.push(`from the setting for ${here.domain}`);
  if (scope === 'tab' && here.inherited) notes.push('what its page gets: the tab has no setting of its own');
  else if (scope === 'tab') notes.push('for every site in this tab, until it closes');
  if (scope === 'tab' && here.viewport && tabsZoomAlone === false)
    notes.push('the layout stays the site’s: this browser zooms whole sites, not single tabs');
  if (scope === 'container' && here.inherited) notes.push('the setting for all sites: the container has none of its own');
  else if (scope === 'container') notes.push('for its tabs on sites without a setting of their own');
  if (scope === 'container' && here.viewport && tabsZoomAlone === false)
    notes.push('the layout stays the site’s: this browser zooms whole sites, not single tabs');
  if (scope !== 'tab' && tabSetting) notes.push('this tab has a setting of its own, which goes first');
  $('in-use-note').textContent = notes.join(' · ');
  $('remove-site').hidden = scope !== 'site' || here.inherited || !siteListReadable;
  $('remove-site').disabled = busy;
  $('own-site').hidden = scope !== 'site' || !site || here.own || !siteListReadable;
  $('own-site').disabled = busy;
  $('clear-tab').hidden = scope !== 'tab' || !tabSetting;
  $('clear-tab').disabled = busy;
  $('own-container').hidden = scope !== 'container' || here.own || !containerListReadable;
  $('own-container').disabled = busy;
  $('remove-container').hidden = scope !== 'container' || here.inherited || !containerListReadable;
  $('remove-container').disabled = busy;

  const list = $('presets');
  $('presets-empty').hidden = presets.length > 0;
  $('presets-empty').textContent = presetsUnavailableText(presetsError);
  const template = $('preset-row');
  const canSave = scope === 'global' || (scope === 'tab' ? tabId !== null
    : scope === 'container' ? container && containerListReadable : site && siteListReadable);
  list.replaceChildren(...presets.map((preset) => {
    const row = template.content.firstElementChild.cloneNode(true);
    const button = row.querySelector('.preset');
    row.dataset.name = preset.name;
    row.querySelector('.name').textContent = preset.viewport ? `${preset.name} · ${preset.viewport}` : preset.name;
    const ua = row.querySelector('.ua');
    ua.textContent = preset.userAgent || 'The browser’s own user agent';
    button.title = preset.userAgent;
    button.setAttribute('aria-current', String(preset === inUse));
    button.disabled = busy || !canSave;
    button.addEventListener('click', () => usePreset(preset));
    return row;
  }));
  $('reset').disabled = busy;
}

// What the extension left out, as the background last applied the settings:
// settings that cannot apply, what the browser did not take, and a page
// width it would not let us change.
async function showNotices() {
  const status = await api.runtime.sendMessage({ type: 'vesmara-status' }).catch(() => null);
  if (typeof status?.tabsZoomAlone === 'boolean' && status.tabsZoomAlone !== tabsZoomAlone) {
    tabsZoomAlone = status.tabsZoomAlone;
    render();
  }
  const notices = [...status?.problems ?? []];
  if (status?.problemCount > notices.length) notices.push(`… and ${status.problemCount - notices.length} more.`);
  if (status?.zoomError) notices.unshift(status.zoomError);
  if (status?.state === 'error' && status.error) notices.unshift(`The settings could not be applied: ${status.error}`);
  $('notice-list').replaceChildren(...notices.map((text) => {
    const item = document.createElement('li');
    item.textContent = text;
    return item;
  }));
  $('notices').hidden = notices.length === 0;
}

async function refresh() {
  // Presets that cannot be read leave the rest of the popup working.
  presetsError = null;
  presets = readPresets(await requestPresets(request, ONE_CONNECTION).catch((error) => {
    if (error instanceof HostError || error instanceof HostMismatchError) throw error;
    presetsError = error;
    return {};
  }));
  const reply = await requestSettings(request, ONE_CONNECTION);
  const tabReply = tabId === null ? null : await api.runtime.sendMessage({ type: 'vesmara-tab-setting', tabId }).catch(() => null);
  tabSetting = tabReply?.setting ?? null;
  ownTabs = tabReply?.ownTabs ?? 0;
  const checked = checkedSettings(reply);
  settings = checked.settings;
  siteListText = typeof reply.siteSettings === 'string' ? reply.siteSettings : '';
  containerListText = typeof reply.containerSettings === 'string' ? reply.containerSettings : '';
  // An unreadable list must not be overwritten with a list of one.
  siteListReadable = siteListReadableIn(checked.problems);
  containerListReadable = containerListReadableIn(checked.problems);
  scope ??= initialScope(settings, site, tabSetting, container?.name ?? null);
  setConnection('connected', 'Connected to Vesmara');
  $('main').hidden = false;
  render();
  await showNotices();
}

// Saves (a message for the host, or a function that saves), then has the
// background apply at once (the host raises its "changed" flag for the
// other browsers; where the background cannot watch, it would only hear of
// it at its next question). The confirmation shows once the popup shows
// the settings as saved; a change the host did not make shows what failed
// instead, and that nothing changed.
async function save(message, done) {
  setBusy(true);
  say('');
  let result = '';
  try {
    await (typeof message === 'function' ? message() : request(message).then(checkedChange));
    const applied = await api.runtime.sendMessage({ type: 'vesmara-sync' });
    if (applied && applied.ok === false) throw new Error(applied.error);
    showProblem(null);
    result = done;
  } catch (error) {
    showProblem(error);
  }
  await refresh().catch(showProblem);
  setBusy(false);
  say(result);
}

// Saves a change to the site list as the host holds it now: when the app or
// the command line changed the list since the popup read it, the host says
// so, and the list is read again and the change made again on it.
function saveSiteChange(change, done) {
  return save(() => saveSiteList(request, async () => {
    await refresh();
    // An unreadable list must not be overwritten with a list of one.
    if (!siteListReadable) throw new SettingsReplyError('The per-site list could not be read, so it is left as it is.');
    return { text: siteListText };
  }, () => change(settings)), done);
}

// The tab's own setting goes to the background alone: nothing is stored.
function saveTab(preset, done) {
  return save(async () => {
    const reply = await api.runtime.sendMessage(tabSettingMessage(tabId, preset));
    if (reply?.ok === false) throw new Error(`The setting for this tab was not applied: ${reply.error}`);
  }, done);
}

// The container's entry ({userAgent, viewport}, {own: true} or null to
// remove it), saved in the per-container list as the host holds it now (read
// again and made again when the app or the command line changed it since);
// the container's name and colour go with it, for the app to show.
function saveContainer(entry, done) {
  return save(() => saveContainerList(request, async () => {
    await refresh();
    if (!containerListReadable) throw new SettingsReplyError('The per-container list could not be read, so it is left as it is.');
    return { text: containerListText };
  }, () => containerListWith(settings, container, entry)), done);
}

function usePreset(preset) {
  if (scope === 'global') return save(globalSaveMessage(preset), `All sites now use “${preset.name}”.`);
  if (scope === 'container') {
    return saveContainer({ userAgent: preset.userAgent, viewport: preset.viewport || '' },
      `The container “${container.name}” now uses “${preset.name}”.`);
  }
  if (scope === 'tab') return saveTab(preset, `This tab now uses “${preset.name}”, whatever the site.`);
  return saveSiteChange((read) => siteListWithPreset(read, site, preset), `${site} now uses “${preset.name}”.`);
}

function confirmReset() {
  const summary = resetSummary(settings, ownTabs);
  if (!summary) {
    say('Nothing to reset: the browser presents itself as it is.');
    return;
  }
  $('reset-what').textContent = summary;
  $('reset-confirm').hidden = false;
  $('footer-row').hidden = true;
  $('reset-confirm').scrollIntoView({ block: 'nearest' });
  $('reset-cancel').focus();
}

function closeConfirm() {
  $('reset-confirm').hidden = true;
  $('footer-row').hidden = false;
}

for (const button of document.querySelectorAll('.scope button')) {
  button.addEventListener('click', () => {
    scope = button.dataset.scope;
    render();
  });
}
$('remove-site').addEventListener('click', () =>
  saveSiteChange((read) => siteListWithout(read, site), `${site} uses the setting for all sites again.`));
$('own-site').addEventListener('click', () =>
  saveSiteChange((read) => siteListWithOwn(read, site), `${site} now presents the browser as it is.`));
$('clear-tab').addEventListener('click', () => saveTab(null, 'This tab uses the settings for its sites again.'));
$('own-container').addEventListener('click', () =>
  saveContainer({ own: true }, `The container “${container.name}” now presents the browser as it is.`));
$('remove-container').addEventListener('click', () =>
  saveContainer(null, `The container “${container.name}” uses the setting for all sites again.`));
$('reset').addEventListener('click', confirmReset);
$('reset-cancel').addEventListener('click', () => {
  closeConfirm();
  $('reset').focus();
});
$('reset-confirmed').addEventListener('click', () => {
  closeConfirm();
  scope = null; // nothing is set for the site any more: the switch starts over
  // The tabs' own settings too: the browser then presents itself as it is.
  return save(async () => {
    await request({ function: 'forceExtensionReset' }).then(checkedChange);
    await api.runtime.sendMessage({ type: 'vesmara-tabs-reset' });
  }, 'All settings are reset: the browser presents itself as it is.');
});
document.addEventListener('keydown', (event) => {
  if (event.key === 'Escape' && !$('reset-confirm').hidden) {
    event.preventDefault();
    closeConfirm();
    $('reset').focus();
  }
});
$('copy-command').addEventListener('click', async () => {
  const text = $('command').textContent;
  try {
    await navigator.clipboard.writeText(text);
    $('copy-command').textContent = 'Copied';
  } catch {
    // Selected instead, for the keyboard's copy.
    getSelection().selectAllChildren($('command'));
  }
});

(async () => {
  site = await currentSite();
  try {
    await refresh();
  } catch (error) {
    setConnection('error', error instanceof HostMismatchError ? 'Vesmara is of another version' : 'Not connected');
    showProblem(error);
  }
  document.body.dataset.ready = 'true';
})();

// Where the browser has not let Vesmara reach the sites, a button that asks.
showAccessNotice({ permissions: api.permissions, notice: $('access'), text: $('access-text'), button: $('access-allow') });

// What no setting can hide, in plain sentences under the footer.
$('limit-list').replaceChildren(...DISGUISE_LIMITS.map((text) => {
  const item = document.createElement('li');
  item.textContent = text;
  return item;
}));
