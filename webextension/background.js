// The extension's background: keeps a connection to Vesmara's native host,
// which tells it when the settings change (or, where the host cannot watch
// the store, asks it every POLL_MS), and applies them:
//   - header rules for the user agent and client hints (lib/rules.js), which
//     also hand the page script its navigator values (content/page.js), and
//     per tab for the requests of documents without an origin (lib/tabs.js);
//   - the viewport class through each tab's own zoom (lib/viewport.js,
//     lib/zoom.js), never the zoom the browser keeps for the site; where the
//     browser zooms whole sites only (Firefox), through the site's zoom, put
//     back as it was when the site's class goes;
//   - with automatic refresh on, a reload of every tab whose setting changed.
// A change applies once the settings have been still for a moment
// (lib/settle.js): the app stores a user agent as it is typed, and a tab
// reloads once for what was typed, not once for each key.

import { HostConnection, ONE_CONNECTION, requestPresets, requestSettings } from './lib/host.js';
import { checkedSettings, describeProblem, settingInForce, webHostname } from './lib/settings.js';
import { MAX_SITES } from './lib/constants.js';
import { WORKERS_METRIC, fallbackConfigs, pageConfig, settingsFromConfigs } from './lib/rules.js';
import { applyRules } from './lib/install.js';
import { SettleWait, tabsToReload } from './lib/settle.js';
import { tabRequests } from './lib/tabs.js';
import { knownVersions } from './lib/versions.js';
import { zoomFor } from './lib/viewport.js';
import { tabZoom } from './lib/zoom.js';
import { askForAccessOnce, watchSiteAccess } from './lib/access.js';
import { containerNames, containerRequestHeaders, containerResponseHeaders } from './lib/containers.js';
import { browserChoices, saveSiteChange } from './lib/choices.js';
import { readPresets } from './popup/model.js';
import { askedHints } from './lib/hints.js';

const api = globalThis.browser ?? globalThis.chrome;

// Only where the host cannot watch the store. Tests set "pollIntervalMs" in
// local storage.
const POLL_MS = 30000;
const RETRY_MS = 5000;

const host = new HostConnection(api.runtime);
let started = false;
let timer = null;
// When the settings are next read (at once, until they have been).
const settle = new SettleWait();
// Whether this connection asked the host to tell of changes, and it does.
let watchAsked = false;
let watching = false;
let chain = Promise.resolve();
// problems: the settings left out, in words (the first PROBLEMS_KEPT of
// problemCount).
let status = {
  state: 'starting', error: null, browserMessage: null, lastSync: null, zoomError: null, problems: [], problemCount: 0,
};
const PROBLEMS_KEPT = 50;

// ---------------------------------------------------------------- settings

let cachedSettings = null;
// What this background last kept as "pageConfigs", as JSON text.
let keptConfigs = null;

// The settings in force, as the last pass kept them.
async function storedSettings() {
  if (!cachedSettings) {
    const { pageConfigs } = await api.storage.local.get('pageConfigs');
    cachedSettings = settingsFromConfigs(pageConfigs);
  }
  return cachedSettings;
}

// The full browser versions the extension knows for the client hints: those
// in the presets Vesmara publishes (kept up to date by its version sources)
// and the browser's own.
let ownBrands = null;
async function versionsKnown() {
  if (ownBrands === null) {
    try {
      ownBrands = (await globalThis.navigator?.userAgentData?.getHighEntropyValues(['fullVersionList']))?.fullVersionList ?? [];
    } catch {
      ownBrands = [];
    }
  }
  let userAgents = [];
  let fullVersions = [];
  try {
    const reply = await requestPresets((message) => host.request(message), ONE_CONNECTION);
    publishedPresets = readPresets(reply);
    const list = JSON.parse(reply.presets ?? '[]');
    if (Array.isArray(list)) {
      userAgents = list.map((preset) => preset?.userAgent).filter((ua) => typeof ua === 'string');
      fullVersions = list.filter((preset) => typeof preset?.userAgent === 'string' && typeof preset?.fullVersion === 'string');
    }
  } catch {
    // no presets published: the browser's own and the built-in versions
  }
  return knownVersions({ userAgents, fullVersions, ownBrands });
}

// The host answered "getSettings": apply what it said. A setting that cannot
// apply is left out, with the reason in the status; every other one applies.
// versionsAsked: the versions known, asked beside the settings.
async function apply(message, versionsAsked = versionsKnown()) {
  const previous = await storedSettings();
  const checked = checkedSettings(message, { maxSites: MAX_SITES });
  const versions = await versionsAsked;
  lastVersions = versions;
  const hintOrigins = await hints.origins();
  const applied = await applyRules(api.declarativeNetRequest, checked.settings, { responseHeaderConditions, versions, hintOrigins });
  responseHeaderConditions = applied.responseHeaderConditions;
  const settings = applied.settings;
  await tabRules.apply(settings, versions, { responseHeaderConditions, hintOrigins });
  const problems = [...checked.problems, ...applied.problems].map(describeProblem);
  cachedSettings = settings;
  // The header rules are in place: the kept page values are written while
  // the tabs' zoom is set, and only the reloads wait for them (a reloaded
  // page that its service worker makes reads them).
  const kept = keepPageConfigs(settings, versions);
  await ensureContentScripts();

  const tabs = await api.tabs.query({});
  const zoomed = await Promise.allSettled(tabs.map((tab) => applyViewport(tab, settings)));
  const failure = zoomed.findIndex((result) => result.status === 'rejected');
  if (failure < 0) setStatus({ zoomError: null });
  else zoomFailed(tabs[failure].url, zoomed[failure].reason);
  const notKept = await kept;
  if (notKept) problems.push(notKept);
  setStatus({ problems: problems.slice(0, PROBLEMS_KEPT), problemCount: problems.length });
  // Tabs of their own setting keep it: nothing changed for them.
  const inContainers = new Map();
  for (const tab of tabs) {
    const name = containers.mayName(tab.cookieStoreId) ? await containers.nameOf(tab.cookieStoreId) : null;
    if (name !== null) inContainers.set(tab.id, name);
  }
  for (const id of tabsToReload(previous, settings, tabs, await tabRules.ownTabs(), inContainers)) api.tabs.reload(id).catch(() => {});
  choices.applied(tabs).catch(() => {});
}

// Keeps the settings in force for the fallback script (storage.local
// "pageConfigs"). Only what is in force is kept, each user agent once: the
// list as the host sent it would take many times the room. Should even that
// not fit, nothing is kept rather than the settings before. Written only
// when it changed: with thousands of sites a write takes tens of
// milliseconds. Resolves with the problem in words, or null.
async function keepPageConfigs(settings, versions) {
  try {
    const pageConfigs = fallbackConfigs(settings, versions);
    const text = JSON.stringify(pageConfigs);
    if (text !== keptConfigs) {
      keptConfigs = null;
      await api.storage.local.set({ pageConfigs });
      keptConfigs = text;
    }
    return null;
  } catch (error) {
    keptConfigs = null;
    await api.storage.local.remove('pageConfigs').catch(() => {});
    return `The settings in force could not be kept (${error.message}): pages a site's service worker ` +
      'makes get the browser\'s own values until the settings are applied again.';
  }
}

// Whether to ask the header rules for the workers marker: only where they
// can match on response headers (Chromium). Firefox's cannot, and marks
// documents below instead (its manifest alone lets webRequest block).
const blockingWebRequest = api.runtime.getManifest().permissions?.includes('webRequestBlocking') === true;
let responseHeaderConditions = !blockingWebRequest;

// The workers marker where the header rules cannot place it (Firefox, whose
// manifest asks for webRequest): every document that gets values and came
// without a Content-Security-Policy header gets it, so the page script may
// start its dedicated workers from a blob: prelude there (content/page.js).
// A document of a container with a setting of its own gets the container's
// values instead (lib/containers.js).
if (blockingWebRequest) api.webRequest.onHeadersReceived.addListener(async (details) => {
  const headers = details.responseHeaders ?? [];
  const hostname = webHostname(details.url);
  if (!hostname) return {};
  const own = details.tabId >= 0 ? await tabRules.ownOf(details.tabId) : null;
  const inForce = settingInForce(await storedSettings(), hostname, own, await containers.nameOf(details.cookieStoreId));
  const container = containerResponseHeaders(headers, inForce, { versions: lastVersions });
  if (container) return { responseHeaders: container };
  if (headers.some((header) => header.name.toLowerCase() === 'content-security-policy')) return {};
  if (!inForce.userAgent) return {};
  return { responseHeaders: [...headers, { name: 'Server-Timing', value: `${WORKERS_METRIC};desc="1"` }] };
}, { urls: ['<all_urls>'], types: ['main_frame', 'sub_frame'] }, ['blocking', 'responseHeaders']);

// ---------------------------------------------------------- containers
// Firefox's containers: a container's own setting goes between the site
// entries and the global setting, and no header rule can name a container,
// so its requests' headers are set here, after the rules have set theirs:
// a document by its own host, anything else by the document that asks.
const containers = containerNames(api.contextualIdentities);
if (api.contextualIdentities && api.webRequest?.onBeforeSendHeaders) {
  const inContainer = async (details) => {
    const name = await containers.nameOf(details.cookieStoreId);
    if (name === null) return {};
    const document = details.type === 'main_frame' || details.type === 'sub_frame';
    const hostname = webHostname(document ? details.url : details.documentUrl ?? details.originUrl ?? '');
    const own = details.tabId >= 0 ? await tabRules.ownOf(details.tabId) : null;
    const inForce = settingInForce(await storedSettings(), hostname, own, name);
    const requestHeaders = containerRequestHeaders(details.requestHeaders ?? [], inForce,
      { browserUserAgent: globalThis.navigator.userAgent, url: details.url, versions: lastVersions });
    return requestHeaders ? { requestHeaders } : {};
  };
  // Requests of no container go on at once.
  api.webRequest.onBeforeSendHeaders.addListener((details) => (containers.mayName(details.cookieStoreId) ? inContainer(details) : {}),
    { urls: ['<all_urls>'] }, ['blocking', 'requestHeaders']);
}

// The client hints sites ask for (lib/hints.js), where the browser gives
// client hints: learned from the responses, and their rules put in place
// with the settings' at once.
const hints = askedHints({
  store: {
    load: async () => (await api.storage.local.get('hintOrigins')).hintOrigins ?? {},
    save: (hintOrigins) => api.storage.local.set({ hintOrigins }),
  },
  tabs: api.tabs,
  onChange: () => {
    const run = chain.then(async () => {
      if (!lastVersions) return; // nothing applied yet: the first pass takes them
      const hintOrigins = await hints.origins();
      const settings = await storedSettings();
      const applied = await applyRules(api.declarativeNetRequest, settings, { responseHeaderConditions, versions: lastVersions, hintOrigins });
      responseHeaderConditions = applied.responseHeaderConditions;
      await tabRules.apply(settings, lastVersions, { responseHeaderConditions, hintOrigins });
    });
    chain = run.catch(() => {});
  },
});
if (globalThis.navigator?.userAgentData && api.webRequest)
  api.webRequest.onHeadersReceived.addListener(hints.responded, { urls: ['<all_urls>'], types: ['main_frame'] }, ['responseHeaders']);

// The requests of documents without an origin of their own follow their
// tab; a tab's own setting ("This tab only") lives there too, in the
// session's storage, and goes with the tab.
const tabRules = tabRequests({
  dnr: api.declarativeNetRequest, webNavigation: api.webNavigation, tabs: api.tabs,
  store: {
    load: async () => (await api.storage.session.get('tabSettings')).tabSettings ?? {},
    save: (tabSettings) => api.storage.session.set({ tabSettings }),
  },
});
api.webNavigation.onBeforeNavigate.addListener(tabRules.starting);
api.webNavigation.onCommitted.addListener(tabRules.committed);
api.tabs.onRemoved.addListener(tabRules.closed);

// The popup sets or clears a tab's own setting: its rules first, then its
// viewport, the badge, and with automatic refresh a reload of the tab.
async function setTabSetting(tabId, setting) {
  const before = await tabRules.ownOf(tabId);
  await tabRules.setOwn(tabId, setting);
  const settings = await storedSettings();
  const tab = await api.tabs.get(tabId);
  await applyViewport(tab, settings).catch((error) => zoomFailed(tab.url, error));
  await choices.showBadge(tab).catch(() => {});
  choices.refresh().catch(() => {});
  const hostname = webHostname(tab.url);
  const was = settingInForce(settings, hostname, before);
  const now = settingInForce(settings, hostname, await tabRules.ownOf(tabId));
  if (settings.autoRefresh && (was.userAgent !== now.userAgent || (was.viewport ?? '') !== (now.viewport ?? '')))
    api.tabs.reload(tabId).catch(() => {});
}

// The browser's own menus, keys and badge (lib/choices.js): the popup's
// choices for the page's site and its tab.
let publishedPresets = [];
const choices = browserChoices({
  api,
  settings: storedSettings,
  presets: () => publishedPresets,
  tabSetting: (tabId) => tabRules.ownOf(tabId),
  containerOf: (tab) => (containers.mayName(tab.cookieStoreId) ? containers.nameOf(tab.cookieStoreId) : null),
  saveSite: async (change) => {
    start();
    await saveSiteChange((message) => host.request(message), change);
    await sync();
  },
  setTab: (tabId, setting) => {
    start();
    return setTabSetting(tabId, setting);
  },
});

const SCRIPTS = [
  { id: 'vesmara-page', js: ['content/page.js'], world: 'MAIN' },
  { id: 'vesmara-fallback', js: ['content/fallback.js'], world: 'ISOLATED' },
];

// One registration at a time: install and the first sync both ask.
let registering = Promise.resolve();

function ensureContentScripts(replace = false) {
  const run = registering.then(() => registerContentScripts(replace));
  registering = run.catch(() => {});
  return run;
}

async function registerContentScripts(replace) {
  const ids = SCRIPTS.map((script) => script.id);
  const existing = await api.scripting.getRegisteredContentScripts({ ids });
  if (existing.length === SCRIPTS.length && !replace) return;
  if (existing.length) await api.scripting.unregisterContentScripts({ ids: existing.map((script) => script.id) });
  const common = { matches: ['<all_urls>'], runAt: 'document_start', allFrames: true, persistAcrossSessions: true };
  try {
    // Also in about:blank, srcdoc and blob: frames, which a page can reach
    // into at once.
    await api.scripting.registerContentScripts(SCRIPTS.map((script) => ({ ...common, ...script, matchOriginAsFallback: true })));
  } catch {
    await api.scripting.registerContentScripts(SCRIPTS.map((script) => ({ ...common, ...script })));
  }
}

// ---------------------------------------------------------------- viewport

const zoom = tabZoom({
  tabs: api.tabs,
  load: async () => (await api.storage.session.get('zoomedTabs')).zoomedTabs ?? {},
  save: (zoomedTabs) => api.storage.session.set({ zoomedTabs }),
  sites: {
    load: async () => (await api.storage.local.get('zoomedSites')).zoomedSites ?? {},
    save: (zoomedSites) => api.storage.local.set({ zoomedSites }),
  },
});

// Whether the browser lets a tab's zoom change for that tab alone: asked
// once, by giving a tab the zoom settings it has (which changes nothing);
// a browser that zooms whole sites refuses every change of them.
let tabsZoomAlone = null;
async function zoomsTabsAlone(tabId) {
  if (tabsZoomAlone === null) {
    try {
      const { mode, scope } = await api.tabs.getZoomSettings(tabId);
      await api.tabs.setZoomSettings(tabId, { mode, scope });
      tabsZoomAlone = true;
    } catch {
      tabsZoomAlone = false;
    }
    setStatus({ tabsZoomAlone });
  }
  return tabsZoomAlone;
}

async function tabWidth(tab) {
  if (tab.width > 0) return tab.width;
  const win = await api.windows.get(tab.windowId);
  return win.width ?? 0;
}

// The tab's zoom for the viewport class in force on its page: ours for the
// tab alone, or the browser's own when no class is set or desktop needs none.
async function applyViewport(tab, settings) {
  if (tab.id === undefined || tab.id < 0) return;
  const hostname = webHostname(tab.url);
  let own = await tabRules.ownOf(tab.id);
  // A tab's own layout only where the browser zooms a tab alone: where it
  // zooms whole sites (Firefox), it would reach every tab of the site, so
  // there the tab keeps its site's layout.
  if (own && !(await zoomsTabsAlone(tab.id))) own = null;
  const inForce = hostname ? settingInForce(settings, hostname, own, await containers.nameOf(tab.cookieStoreId)) : null;
  // A container's layout, like a tab's own, only where a tab zooms alone.
  if (inForce?.source === 'container' && !(await zoomsTabsAlone(tab.id))) return;
  const viewport = inForce?.viewport ?? '';
  if (!viewport) return zoom.release(tab.id, hostname);
  // Only the desktop class looks at the user's own zoom (see zoomFor).
  const factor = zoomFor(viewport, await tabWidth(tab), viewport === 'Desktop' ? await zoom.ownZoom(tab.id, hostname) : 1);
  if (factor !== null) return zoom.set(tab.id, factor, hostname);
  if (viewport === 'Desktop') return zoom.release(tab.id, hostname);
}

// A zoom that could not be set or put back, in the status until the next
// pass over all tabs goes through.
const ZOOM_REFUSED = 'This browser does not let Vesmara change the page width';

function zoomFailed(url, error) {
  setStatus({ zoomError: `${ZOOM_REFUSED} (${webHostname(url) || url || 'a tab'}: ${error.message}).` });
}

// While a page is on its way into a tab, no site's zoom goes through it: the
// page's own commit applies its class.
api.webNavigation.onBeforeNavigate.addListener((details) => {
  if (details.frameId === 0 && details.tabId >= 0) zoom.navigating(details.tabId);
});

api.webNavigation.onErrorOccurred.addListener((details) => {
  if (details.frameId === 0 && details.tabId >= 0) zoom.navigationEnded(details.tabId);
});

// A new document resets a tab's own zoom: set it again for the new page.
api.webNavigation.onCommitted.addListener((details) => {
  if (details.frameId !== 0 || details.tabId < 0) return;
  start();
  (async () => {
    const settings = await storedSettings();
    await zoom.navigated(details.tabId);
    const tab = await api.tabs.get(details.tabId);
    await applyViewport({ ...tab, url: details.url }, settings);
  })().catch((error) => zoomFailed(details.url, error));
});

api.windows.onBoundsChanged?.addListener((win) => {
  (async () => {
    const settings = await storedSettings();
    for (const tab of await api.tabs.query({ windowId: win.id }))
      await applyViewport(tab, settings).catch((error) => zoomFailed(tab.url, error));
  })().catch((error) => zoomFailed(`window ${win.id}`, error));
});

api.tabs.onZoomChange?.addListener(zoom.zoomChanged);

api.tabs.onRemoved.addListener((tabId) => {
  zoom.closed(tabId).catch((error) => zoomFailed(`tab ${tabId}`, error));
});

// ---------------------------------------------------------------- the host

function setStatus(next) {
  status = { ...status, ...next };
  api.storage.session.set({ status }).catch(() => {});
}

// Reads the settings and applies them. Acknowledge first, then read: a
// change the app makes while we apply raises the flag again and is picked
// up by the next notice or question, instead of being lowered unseen by a
// late acknowledgement.
function sync() {
  const run = chain.then(async () => {
    const readAt = Date.now();
    await host.request({ function: 'hasExtensionUpdated' });
    // The versions are asked on the same connection right behind the
    // settings, and answered in turn.
    const settingsAsked = requestSettings((message) => host.request(message), ONE_CONNECTION);
    const versionsAsked = versionsKnown();
    await apply(await settingsAsked, versionsAsked);
    settle.applied(readAt);
    setStatus({ state: 'connected', error: null, browserMessage: null, lastSync: Date.now() });
  });
  chain = run.catch(() => {});
  return run;
}

// A change seen (a notice, or the flag found raised): the settings are read
// once they have been still for a moment. The flag is lowered at once, so
// that the next change raises it again.
function changeSeen() {
  settle.changed(Date.now());
  return host.request({ function: 'hasExtensionUpdated' });
}

async function tick() {
  timer = null;
  try {
    // The watch first: a change made while the settings are read is then
    // told after, not lost between the reading and the watch.
    if (!watchAsked) {
      watchAsked = true;
      watching = (await host.request({ function: 'watchSettings' })).message?.watching === true;
      setStatus({ watching });
    }
    // Where the host cannot tell of changes, it is asked.
    if (!watching && settle.known) {
      const reply = await host.request({ function: 'shouldExtensionUpdate' });
      if (reply.message?.shouldExtensionUpdate === true) await changeSeen();
    }
    if (settle.due(Date.now())) await sync();
    let pollMs = null;
    if (!watching) {
      const { pollIntervalMs } = await api.storage.local.get('pollIntervalMs');
      pollMs = pollIntervalMs > 0 ? pollIntervalMs : POLL_MS;
    }
    schedule(settle.nextLookMs(Date.now(), pollMs));
  } catch (error) {
    settle.forget();
    watchAsked = watching = false;
    setStatus({ state: 'error', error: error.message, browserMessage: error.browserMessage ?? null });
    host.close();
    schedule(RETRY_MS);
  }
}

// A look at `delay` ms from now, unless one is already due (null: none).
function schedule(delay) {
  if (timer === null && delay !== null) timer = setTimeout(tick, delay);
}

function scheduleAgain(delay) {
  clearTimeout(timer);
  timer = null;
  schedule(delay);
}

function syncNow() {
  settle.forget();
  scheduleAgain(0);
}

host.onNotice = () => {
  changeSeen().catch(() => {});
  scheduleAgain(settle.nextLookMs(Date.now()));
};
// The connection ended between questions: nothing would ask again.
host.onError = () => {
  if (!watching) return;
  watchAsked = watching = false;
  settle.forget();
  schedule(RETRY_MS);
};
api.storage.onChanged.addListener((changes, area) => {
  if (area === 'local' && 'pollIntervalMs' in changes && started && !watching) syncNow();
});

function start() {
  if (started) return;
  started = true;
  schedule(0);
}

// The full versions the last pass knew, for the page values of a tab's own
// setting.
let lastVersions = null;

api.runtime.onMessage.addListener((message, sender, sendResponse) => {
  // Our content script in a document that came without its values: the
  // tab's own setting, if it has one.
  // The same for its container's setting, where that is in force on the
  // document's host (message.host).
  if (message?.type === 'vesmara-tab-config' && sender.id === api.runtime.id && sender.tab?.id >= 0) {
    (async () => {
      const own = await tabRules.ownOf(sender.tab.id);
      const inForce = own ?? settingInForce(await storedSettings(), String(message.host ?? ''), null,
        await containers.nameOf(sender.tab.cookieStoreId));
      if (!own && inForce.source !== 'container') return { own: false };
      return { own: true, config: inForce.userAgent ? pageConfig(inForce.userAgent, lastVersions) : null, screen: inForce.viewport ?? '' };
    })().then(sendResponse, () => sendResponse({ own: false }));
    return true;
  }
  // Only the extension's own pages (the popup) may ask.
  if (sender.id !== api.runtime.id || !String(sender.url ?? '').startsWith(api.runtime.getURL(''))) return false;
  if (message?.type === 'vesmara-sync') {
    start();
    sync().then(() => sendResponse({ ok: true }), (error) => sendResponse({ ok: false, error: error.message }));
    return true;
  }
  if (message?.type === 'vesmara-tab' && Number.isInteger(message.tabId)) {
    start();
    const setting = message.setting ?? null;
    setTabSetting(message.tabId, setting).then(() => sendResponse({ ok: true }),
      (error) => sendResponse({ ok: false, error: error.message }));
    return true;
  }
  if (message?.type === 'vesmara-tab-setting' && Number.isInteger(message.tabId)) {
    Promise.all([tabRules.ownOf(message.tabId), tabRules.ownTabs()])
      .then(([setting, tabs]) => sendResponse({ setting, ownTabs: tabs.size }), () => sendResponse({ setting: null, ownTabs: 0 }));
    return true;
  }
  if (message?.type === 'vesmara-tabs-reset') {
    (async () => {
      for (const tabId of await tabRules.ownTabs()) await setTabSetting(tabId, null).catch(() => {});
    })().then(() => sendResponse({ ok: true }), (error) => sendResponse({ ok: false, error: error.message }));
    return true;
  }
  if (message?.type === 'vesmara-status') {
    sendResponse(status);
    return false;
  }
  return false;
});

api.runtime.onInstalled.addListener(() => {
  ensureContentScripts(true).catch(() => {});
  // Kept by earlier versions: the settings as the host sent them.
  api.storage.local.remove(['settings', 'leftOut']).catch(() => {});
  start();
});
api.runtime.onStartup.addListener(start);
start();

// Without access to the sites nothing applies: the extension asks once
// (lib/access.js), and applies the settings again once it is granted.
askForAccessOnce(api).catch(() => {});
watchSiteAccess(api.permissions, (has) => {
  if (has && started) syncNow();
});
