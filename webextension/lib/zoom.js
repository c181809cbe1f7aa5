// A tab's zoom, changed for that tab alone (or, where the browser zooms whole
// sites only, for the site) and put back exactly as it was.
//
// How Chromium's tab zoom behaves, as measured in the end-to-end test's
// browser:
//   - setZoom on a tab in per-origin scope saves the level for the site: in
//     every tab of it, and in the profile for good;
//   - a new document resets a per-tab tab to automatic per-origin, and its
//     zoom to the site's;
//   - switching a tab from per-tab to per-origin hands its level to the site
//     when the site has none saved: a zoomed tab switched straight back
//     leaves its zoom behind;
//   - switching to mode "disabled" puts the tab at the default level and
//     touches no site, whatever scope the tab was in; from there per-origin
//     gives the tab the site's own level, or "saves" the default level for a
//     site that has none, which the browser stores as nothing.
// Firefox refuses every setZoomSettings ("Unsupported zoom settings"). With
// site-specific zoom on (its default) a tab is per-origin: setZoom saves the
// level for the host name, every tab of it shows that level once it is the
// selected one, and the level stays across pages and restarts; setZoom with
// 0 removes the host's saved level, setZoom with 1 saves 1. With it off,
// every tab is per-tab and keeps its zoom across pages.
//
// So, where the browser lets a tab go per-tab: the tab goes per-tab before
// its first setZoom, and every setZoom checks first that it still is (a new
// page may have reset it); one that reached the site all the same, because a
// new page came in between, is undone. The way back goes through "disabled".
// What the tab had before is remembered (storage outlives the background), to
// put back the tab's own per-tab zoom and to know the user's zoom while ours
// is on.
// Where it does not, the site is zoomed: the site's level before ours is
// remembered once for the host name (in storage that outlives the browser,
// as the level does) and put back, or removed when the site had none, when
// a tab of the site goes back to no class.
//
// A site's setZoom goes to whatever the tab shows when the browser runs it,
// and a page of another site can arrive at any moment. So no call goes
// through a tab while a page is on its way into it (the page's own commit
// applies its class after), none repeats a level the site already has, and
// the tab's address is read right before and right after each call. Should
// the call have reached the arriving site all the same, that site goes back:
// to the level the browser reports it had (onZoomChange, which may come a
// little after the call), or, where the report only shows the level of the
// page before, to no level of its own, when it still shows ours.

import { webHostname } from './settings.js';

const PER_TAB = { mode: 'automatic', scope: 'per-tab' };

// How long a page counts as on its way into a tab without the browser's
// word that it came or not.
const ARRIVAL_LIMIT_MS = 10000;

export const sameZoom = (a, b) => Math.abs(a - b) < 0.0005;

// ---------------------------------------------------------------- decisions

// A page on its way into a tab since `since` (undefined: none) still is at
// `now`.
export function stillArriving(since, now) {
  return since !== undefined && now - since < ARRIVAL_LIMIT_MS;
}

// A stored record as one, or null: { before: { zoom, mode, scope }, factor }
// for a tab, { before: { zoom, defaultZoom }, factor } for a site.
export function tabRecord(stored) {
  return stored && typeof stored === 'object' && stored.before ? stored : null;
}

export function siteRecord(stored) {
  return stored && typeof stored === 'object' && stored.before && Number.isFinite(stored.before.zoom) ? stored : null;
}

// The zoom settings a tab of ours has: automatic and for the tab alone.
export function isPerTab(settings) {
  return settings.mode === PER_TAB.mode && settings.scope === PER_TAB.scope;
}

// A record's tab or site is at `factor` by our own call.
export function recordAt(record, factor) {
  return Number.isFinite(record.factor) && sameZoom(record.factor, factor);
}

// A site's level as setZoom takes it: 0 removes the site's own level, which
// is what the default level is.
export function siteLevelArgument(level, defaultZoom) {
  return sameZoom(level, defaultZoom) ? 0 : level;
}

// The level a site reached by a call meant for another one had before it,
// from the browser's report (onZoomChange's old level), or null when the
// report does not tell.
export function reportedLevelBefore(reachedSite, callFactor) {
  const reported = reachedSite?.oldZoomFactor;
  return Number.isFinite(reported) && !sameZoom(reported, callFactor) ? reported : null;
}

// Without such a report: the site shows our level now (zoomNow), so it had
// none of its own before (the report only showed the page before's level);
// null when it does not show ours.
export function unreportedLevelBefore(zoomNow, callFactor, defaultZoom) {
  return sameZoom(zoomNow, callFactor) ? defaultZoom : null;
}

// The browser's onZoomChange is the report of a call of ours (in flight,
// `call`) that reached a site.
export function reachedSite(change, call) {
  return !!call && change.zoomSettings?.scope === 'per-origin' && sameZoom(change.newZoomFactor, call.factor);
}

// The calls that put a tab back as it was (`before`), given its zoom
// settings now: { zoom } a setZoom of the tab alone, { settings } a
// setZoomSettings. None when the tab is no longer per-tab (a new page reset
// it). A tab that was per-origin goes back through "disabled": straight
// back would hand our level to a site that has none saved.
export function releaseCalls(before, now) {
  if (now.scope !== 'per-tab') return [];
  if (before.scope === 'per-tab') {
    return [{ zoom: before.zoom }, ...(now.mode !== before.mode ? [{ settings: { mode: before.mode, scope: 'per-tab' } }] : [])];
  }
  return [{ settings: { mode: 'disabled', scope: 'per-tab' } }, { settings: { mode: before.mode, scope: before.scope } }];
}

// ---------------------------------------------------------------- records and queues

// Records kept where they outlive the background: load() and save(records)
// of { [key]: record }, read once, `valid` telling a record from anything
// else stored.
function recordStore({ load, save }, valid) {
  let records = null;
  const all = () => {
    records ??= load().then((stored) => ({ ...stored }), (error) => {
      records = null;
      throw error;
    });
    return records;
  };
  return {
    get: async (key) => valid((await all())[key]),
    async keep(key, record) {
      const kept = await all();
      if (record) kept[key] = record;
      else delete kept[key];
      await save({ ...kept });
    },
  };
}

// One change at a time per key: what the settings, a new page and a resize
// ask for runs in the order asked.
function taskQueues() {
  const queues = new Map();
  return (key, task) => {
    const run = (queues.get(key) ?? Promise.resolve()).then(task);
    const tail = run.catch(() => {});
    queues.set(key, tail);
    tail.then(() => { if (queues.get(key) === tail) queues.delete(key); });
    return run;
  };
}

// ---------------------------------------------------------------- the browser calls

// tabs: the browser's tabs API. load() and save(records) keep the records
// of the tabs zoomed, { [tabId]: { before: { zoom, mode, scope }, factor } },
// where they outlive the background; sites.load() and sites.save(records)
// those of the sites zoomed, { [host]: { before: { zoom, defaultZoom }, factor } },
// where they outlive the browser.
// settleMs: how long a call that may have reached another site waits for the
// browser's report of it.
export function tabZoom({ tabs, load, save, sites = memoryStore(), settleMs = 300 }) {
  const z = {
    tabs, settleMs,
    tabRecords: recordStore({ load, save }, tabRecord),
    siteRecords: recordStore(sites, siteRecord),
    queued: taskQueues(),
    // Set once the browser refused a tab its own zoom.
    sitesOnly: false,
    // Calls of ours on their way, per tab: { factor, reachedSite }.
    inFlight: new Map(),
    // Tabs a page is on its way into: since when.
    arriving: new Map(),
  };
  return {
    set: (tabId, factor, host) => setTab(z, tabId, factor, host),
    release: (tabId, host) => releaseTab(z, tabId, host),
    ownZoom: (tabId, host) => ownZoom(z, tabId, host),
    navigated: (tabId) => navigated(z, tabId),
    // A page is on its way into the tab (the browser's onBeforeNavigate), or
    // did not come after all (onErrorOccurred).
    navigating: (tabId) => { z.arriving.set(tabId, Date.now()); },
    navigationEnded: (tabId) => { z.arriving.delete(tabId); },
    closed: (tabId) => closed(z, tabId),
    // The browser's onZoomChange: notes a setZoom of ours that reached a
    // site (another one than meant, for a site's zoom).
    zoomChanged: (change) => {
      const call = z.inFlight.get(change.tabId);
      if (reachedSite(change, call)) call.reachedSite = change;
    },
  };
}

function pageArriving(z, tabId) {
  if (stillArriving(z.arriving.get(tabId), Date.now())) return true;
  z.arriving.delete(tabId);
  return false;
}

// The tab still shows `host` (a new page may have come meanwhile).
async function shows(z, tabId, host) {
  if (typeof z.tabs.get !== 'function') return true;
  const tab = await z.tabs.get(tabId).catch(() => null);
  return webHostname(tab?.url) === host;
}

// The tab at `factor`, for this tab alone; where the browser zooms whole
// sites only, the site `host` the tab shows.
function setTab(z, tabId, factor, host) {
  const { tabs } = z;
  return z.queued(tabId, async () => {
    let record = await z.tabRecords.get(tabId);
    if (!record) {
      // Asked together: each call is a trip to the browser, and a page that
      // just came in is laid out once more for every trip our zoom comes late.
      const [settings, zoom] = await Promise.all([tabs.getZoomSettings(tabId), tabs.getZoom(tabId)]);
      if (settings.scope !== PER_TAB.scope && z.sitesOnly) return setSite(z, tabId, host, factor);
      // What the tab had is kept before anything changes, with the level it
      // is about to get: a background stopped in between still puts it
      // back, and a later call finds the level by asking the tab.
      record = { before: { zoom, mode: settings.mode, scope: settings.scope }, factor };
      await z.tabRecords.keep(tabId, record);
      if (!isPerTab(settings)) {
        try {
          await tabs.setZoomSettings(tabId, PER_TAB);
        } catch {
          await z.tabRecords.keep(tabId, null);
          z.sitesOnly = true;
          return setSite(z, tabId, host, factor);
        }
      }
    } else if (recordAt(record, factor)) {
      // A page that kept the tab per-tab at the level: nothing to lay out again.
      const [settings, zoom] = await Promise.all([tabs.getZoomSettings(tabId), tabs.getZoom(tabId)]);
      if (isPerTab(settings) && sameZoom(zoom, factor)) return;
    }
    // Not per-tab any more: a new page reset the tab, and its own re-apply follows.
    if (!(await setTabZoom(z, tabId, factor))) return z.tabRecords.keep(tabId, null);
    if (recordAt(record, factor)) return;
    record.factor = factor;
    await z.tabRecords.keep(tabId, record);
  });
}

// setZoom on a tab that was per-tab just now. If a new page reset it in
// between, the call went to the site: the browser told us the site's level
// before it (onZoomChange), and that goes back. False then.
async function setTabZoom(z, tabId, factor) {
  const { tabs, inFlight } = z;
  if ((await tabs.getZoomSettings(tabId)).scope !== 'per-tab') return false;
  const call = { factor, reachedSite: null };
  inFlight.set(tabId, call);
  try {
    await tabs.setZoom(tabId, factor);
  } finally {
    inFlight.delete(tabId);
  }
  if (!call.reachedSite) return true;
  await tabs.setZoom(tabId, call.reachedSite.oldZoomFactor);
  return false;
}

// The tab back to what it had before we zoomed it, or the site `host` it
// shows, where we zoomed the site.
function releaseTab(z, tabId, host) {
  const { tabs } = z;
  return z.queued(tabId, async () => {
    const record = await z.tabRecords.get(tabId);
    if (!record) return releaseSite(z, tabId, host);
    for (const call of releaseCalls(record.before, await tabs.getZoomSettings(tabId))) {
      if (call.settings) await tabs.setZoomSettings(tabId, call.settings);
      else await setTabZoom(z, tabId, call.zoom);
    }
    await z.tabRecords.keep(tabId, null);
  });
}

// The zoom the tab has by the user's and the browser's choice, ours aside.
function ownZoom(z, tabId, host) {
  return z.queued(tabId, async () =>
    (await z.tabRecords.get(tabId))?.before.zoom ?? (host ? await z.siteRecords.get(host) : null)?.before.zoom ?? z.tabs.getZoom(tabId));
}

// A new document committed. Chromium has reset the tab to the site's zoom
// then: nothing of ours is left to put back. Where the tab's zoom stays
// per-tab across pages (Firefox without site-specific zoom), ours stays;
// a site's zoom stays with the site.
function navigated(z, tabId) {
  z.arriving.delete(tabId);
  return z.queued(tabId, async () => {
    if (!(await z.tabRecords.get(tabId))) return;
    if ((await z.tabs.getZoomSettings(tabId)).scope !== 'per-tab') await z.tabRecords.keep(tabId, null);
  });
}

function closed(z, tabId) {
  z.arriving.delete(tabId);
  return z.queued(tabId, async () => {
    if (await z.tabRecords.get(tabId)) await z.tabRecords.keep(tabId, null);
  });
}

// The site of `host` at `factor`, through one of its tabs.
function setSite(z, tabId, host, factor) {
  const { tabs } = z;
  if (!host) throw new Error('this browser zooms whole sites only, and the tab shows none');
  return z.queued(`site:${host}`, async () => {
    if (pageArriving(z, tabId) || !(await shows(z, tabId, host))) return;
    let record = await z.siteRecords.get(host);
    if (!record) {
      const [settings, zoom] = await Promise.all([tabs.getZoomSettings(tabId), tabs.getZoom(tabId)]);
      record = { before: { zoom, defaultZoom: settings.defaultZoomFactor ?? 1 }, factor: null };
      await z.siteRecords.keep(host, record);
    } else if (recordAt(record, factor) && sameZoom(await tabs.getZoom(tabId), factor)) {
      return; // the site has it already
    }
    if (!(await setSiteZoom(z, tabId, host, factor, record.before.defaultZoom))) return;
    record.factor = factor;
    await z.siteRecords.keep(host, record);
  });
}

// The site of `host` back to its own level, through one of its tabs.
function releaseSite(z, tabId, host) {
  if (!host) return Promise.resolve();
  return z.queued(`site:${host}`, async () => {
    const record = await z.siteRecords.get(host);
    if (!record || !(await shows(z, tabId, host))) return;
    const { zoom, defaultZoom } = record.before;
    if (await setSiteZoom(z, tabId, host, siteLevelArgument(zoom, defaultZoom), defaultZoom)) await z.siteRecords.keep(host, null);
  });
}

// setZoom for the site `host` through one of its tabs (0: the site's own
// level removed). False when the call did not go to that site: a page was
// on its way, or one of another site came in between (then that site's
// level goes back).
async function setSiteZoom(z, tabId, host, factor, defaultZoom) {
  const { tabs, inFlight } = z;
  if (pageArriving(z, tabId) || !(await shows(z, tabId, host))) return false;
  const call = { factor: factor === 0 ? defaultZoom : factor, reachedSite: null };
  inFlight.set(tabId, call);
  try {
    await tabs.setZoom(tabId, factor);
    if (await shows(z, tabId, host)) return true;
    // The browser's report of the change may come a moment after the call.
    for (let waited = 0; !call.reachedSite && waited < z.settleMs; waited += 25)
      await new Promise((resolve) => setTimeout(resolve, 25));
  } finally {
    if (inFlight.get(tabId) === call) inFlight.delete(tabId);
  }
  await putBackArrivingSite(z, tabId, call, defaultZoom);
  return false;
}

// A setZoom meant for one site while the tab went to another: the site the
// tab shows now goes back to the level it had, unless it is one of ours
// (its own pages set and put back its zoom).
async function putBackArrivingSite(z, tabId, call, defaultZoom) {
  const { tabs } = z;
  const arrivedAt = async () => webHostname((await tabs.get(tabId).catch(() => null))?.url);
  const arrived = await arrivedAt();
  if (!arrived || (await z.siteRecords.get(arrived))) return;
  const back = reportedLevelBefore(call.reachedSite, call.factor) ??
    unreportedLevelBefore(await tabs.getZoom(tabId), call.factor, defaultZoom);
  if (back !== null && (await arrivedAt()) === arrived) await tabs.setZoom(tabId, siteLevelArgument(back, defaultZoom));
}

function memoryStore() {
  let kept = {};
  return { load: async () => kept, save: async (records) => { kept = records; } };
}
