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

export const sameZoom = (a, b) => Math.abs(a - b) < 0.0005;

// tabs: the browser's tabs API. load() and save(records) keep the records
// of the tabs zoomed, { [tabId]: { before: { zoom, mode, scope }, factor } },
// where they outlive the background; sites.load() and sites.save(records)
// those of the sites zoomed, { [host]: { before: { zoom, defaultZoom }, factor } },
// where they outlive the browser.
// settleMs: how long a call that may have reached another site waits for the
// browser's report of it.
export function tabZoom({ tabs, load, save, sites = memoryStore(), settleMs = 300 }) {
  let records = null;
  let siteRecords = null;
  // Set once the browser refused a tab its own zoom.
  let sitesOnly = false;
  const queues = new Map();
  const inFlight = new Map();
  // Tabs a page is on its way into: since when.
  const arriving = new Map();
  const ARRIVAL_LIMIT_MS = 10000;

  function pageArriving(tabId) {
    const since = arriving.get(tabId);
    if (since === undefined) return false;
    if (Date.now() - since < ARRIVAL_LIMIT_MS) return true;
    arriving.delete(tabId);
    return false;
  }

  function allSites() {
    siteRecords ??= sites.load().then((stored) => ({ ...stored }), (error) => {
      siteRecords = null;
      throw error;
    });
    return siteRecords;
  }

  async function siteRecordOf(host) {
    if (!host) return null;
    const record = (await allSites())[host];
    return record && typeof record === 'object' && record.before && Number.isFinite(record.before.zoom) ? record : null;
  }

  async function keepSite(host, record) {
    const kept = await allSites();
    if (record) kept[host] = record;
    else delete kept[host];
    await sites.save({ ...kept });
  }

  // The tab still shows `host` (a new page may have come meanwhile).
  async function shows(tabId, host) {
    if (typeof tabs.get !== 'function') return true;
    const tab = await tabs.get(tabId).catch(() => null);
    return webHostname(tab?.url) === host;
  }

  // setZoom for the site `host` through one of its tabs (0: the site's own
  // level removed). False when the call did not go to that site: a page was
  // on its way, or one of another site came in between (then that site's
  // level goes back).
  async function setSiteZoom(tabId, host, factor, defaultZoom) {
    if (pageArriving(tabId) || !(await shows(tabId, host))) return false;
    const call = { factor: factor === 0 ? defaultZoom : factor, reachedSite: null };
    inFlight.set(tabId, call);
    try {
      await tabs.setZoom(tabId, factor);
      if (await shows(tabId, host)) return true;
      // The browser's report of the change may come a moment after the call.
      for (let waited = 0; !call.reachedSite && waited < settleMs; waited += 25)
        await new Promise((resolve) => setTimeout(resolve, 25));
    } finally {
      if (inFlight.get(tabId) === call) inFlight.delete(tabId);
    }
    await putBackArrivingSite(tabId, call, defaultZoom);
    return false;
  }

  // A setZoom meant for one site while the tab went to another: the site the
  // tab shows now goes back to the level it had, unless it is one of ours
  // (its own pages set and put back its zoom).
  async function putBackArrivingSite(tabId, call, defaultZoom) {
    const arrivedAt = async () => webHostname((await tabs.get(tabId).catch(() => null))?.url);
    const arrived = await arrivedAt();
    if (!arrived || (await siteRecordOf(arrived))) return;
    const reported = call.reachedSite?.oldZoomFactor;
    let back = null;
    if (Number.isFinite(reported) && !sameZoom(reported, call.factor)) back = reported;
    else if (sameZoom(await tabs.getZoom(tabId), call.factor)) back = defaultZoom;
    if (back !== null && (await arrivedAt()) === arrived) await tabs.setZoom(tabId, sameZoom(back, defaultZoom) ? 0 : back);
  }

  // The site of `host` at `factor`, through one of its tabs.
  function setSite(tabId, host, factor) {
    if (!host) throw new Error('this browser zooms whole sites only, and the tab shows none');
    return queued(`site:${host}`, async () => {
      if (pageArriving(tabId) || !(await shows(tabId, host))) return;
      let record = await siteRecordOf(host);
      if (!record) {
        const settings = await tabs.getZoomSettings(tabId);
        record = { before: { zoom: await tabs.getZoom(tabId), defaultZoom: settings.defaultZoomFactor ?? 1 }, factor: null };
        await keepSite(host, record);
      } else if (Number.isFinite(record.factor) && sameZoom(record.factor, factor) && sameZoom(await tabs.getZoom(tabId), factor)) {
        return; // the site has it already
      }
      if (!(await setSiteZoom(tabId, host, factor, record.before.defaultZoom))) return;
      record.factor = factor;
      await keepSite(host, record);
    });
  }

  // The site of `host` back to its own level, through one of its tabs.
  function releaseSite(tabId, host) {
    if (!host) return Promise.resolve();
    return queued(`site:${host}`, async () => {
      const record = await siteRecordOf(host);
      if (!record || !(await shows(tabId, host))) return;
      const { zoom, defaultZoom } = record.before;
      if (await setSiteZoom(tabId, host, sameZoom(zoom, defaultZoom) ? 0 : zoom, defaultZoom)) await keepSite(host, null);
    });
  }

  function all() {
    records ??= load().then((stored) => ({ ...stored }), (error) => {
      records = null;
      throw error;
    });
    return records;
  }

  async function recordOf(tabId) {
    const record = (await all())[tabId];
    return record && typeof record === 'object' && record.before ? record : null;
  }

  async function keep(tabId, record) {
    const kept = await all();
    if (record) kept[tabId] = record;
    else delete kept[tabId];
    await save({ ...kept });
  }

  // One change at a time per tab: what the settings, a new page and a
  // resize ask for runs in the order asked.
  function queued(tabId, task) {
    const run = (queues.get(tabId) ?? Promise.resolve()).then(task);
    const tail = run.catch(() => {});
    queues.set(tabId, tail);
    tail.then(() => { if (queues.get(tabId) === tail) queues.delete(tabId); });
    return run;
  }

  // setZoom on a tab that was per-tab just now. If a new page reset it in
  // between, the call went to the site: the browser told us the site's level
  // before it (onZoomChange), and that goes back. False then.
  async function setTabZoom(tabId, factor) {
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

  // The tab at `factor`, for this tab alone; where the browser zooms whole
  // sites only, the site `host` the tab shows.
  function set(tabId, factor, host) {
    return queued(tabId, async () => {
      let record = await recordOf(tabId);
      if (!record) {
        const settings = await tabs.getZoomSettings(tabId);
        if (settings.scope !== PER_TAB.scope && sitesOnly) return setSite(tabId, host, factor);
        record = { before: { zoom: await tabs.getZoom(tabId), mode: settings.mode, scope: settings.scope }, factor: null };
        await keep(tabId, record);
        if (settings.mode !== PER_TAB.mode || settings.scope !== PER_TAB.scope) {
          try {
            await tabs.setZoomSettings(tabId, PER_TAB);
          } catch {
            await keep(tabId, null);
            sitesOnly = true;
            return setSite(tabId, host, factor);
          }
        }
      } else if (Number.isFinite(record.factor) && sameZoom(record.factor, factor)) {
        // A page that kept the tab per-tab at the level: nothing to lay out again.
        const settings = await tabs.getZoomSettings(tabId);
        if (settings.scope === PER_TAB.scope && settings.mode === PER_TAB.mode && sameZoom(await tabs.getZoom(tabId), factor)) return;
      }
      // Not per-tab any more: a new page reset the tab, and its own re-apply follows.
      if (!(await setTabZoom(tabId, factor))) return keep(tabId, null);
      record.factor = factor;
      await keep(tabId, record);
    });
  }

  // The tab back to what it had before we zoomed it, or the site `host` it
  // shows, where we zoomed the site.
  function release(tabId, host) {
    return queued(tabId, async () => {
      const record = await recordOf(tabId);
      if (!record) return releaseSite(tabId, host);
      const { before } = record;
      const now = await tabs.getZoomSettings(tabId);
      if (now.scope === 'per-tab') {
        if (before.scope === 'per-tab') {
          await setTabZoom(tabId, before.zoom);
          if (now.mode !== before.mode) await tabs.setZoomSettings(tabId, { mode: before.mode, scope: 'per-tab' });
        } else {
          await tabs.setZoomSettings(tabId, { mode: 'disabled', scope: 'per-tab' });
          await tabs.setZoomSettings(tabId, { mode: before.mode, scope: before.scope });
        }
      }
      await keep(tabId, null);
    });
  }

  // The zoom the tab has by the user's and the browser's choice, ours aside.
  function ownZoom(tabId, host) {
    return queued(tabId, async () =>
      (await recordOf(tabId))?.before.zoom ?? (await siteRecordOf(host))?.before.zoom ?? tabs.getZoom(tabId));
  }

  // A new document committed. Chromium has reset the tab to the site's zoom
  // then: nothing of ours is left to put back. Where the tab's zoom stays
  // per-tab across pages (Firefox without site-specific zoom), ours stays;
  // a site's zoom stays with the site.
  function navigated(tabId) {
    arriving.delete(tabId);
    return queued(tabId, async () => {
      if (!(await recordOf(tabId))) return;
      if ((await tabs.getZoomSettings(tabId)).scope !== 'per-tab') await keep(tabId, null);
    });
  }

  // A page is on its way into the tab (the browser's onBeforeNavigate), or
  // did not come after all (onErrorOccurred).
  function navigating(tabId) {
    arriving.set(tabId, Date.now());
  }

  function navigationEnded(tabId) {
    arriving.delete(tabId);
  }

  function closed(tabId) {
    arriving.delete(tabId);
    return queued(tabId, async () => {
      if (await recordOf(tabId)) await keep(tabId, null);
    });
  }

  // The browser's onZoomChange: notes a setZoom of ours that reached a site
  // (another one than meant, for a site's zoom).
  function zoomChanged(change) {
    const call = inFlight.get(change.tabId);
    if (call && change.zoomSettings?.scope === 'per-origin' && sameZoom(change.newZoomFactor, call.factor))
      call.reachedSite = change;
  }

  return { set, release, ownZoom, navigating, navigationEnded, navigated, closed, zoomChanged };
}

function memoryStore() {
  let kept = {};
  return { load: async () => kept, save: async (records) => { kept = records; } };
}
