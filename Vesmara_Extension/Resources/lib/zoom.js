// A tab's zoom, changed for that tab alone and put back exactly as it was.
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
// Firefox accepts setZoomSettings only with the settings the tab already has:
// per-origin while site-specific zoom is on (so no per-tab zoom, and we never
// zoom there), per-tab while it is off (so zoom and put back with setZoom).
//
// So: the tab goes per-tab before its first setZoom, and every setZoom checks
// first that it still is (a new page may have reset it); one that reached
// the site all the same, because a new page came in between, is undone. The
// way back goes through "disabled". What the tab had before is remembered
// (storage outlives the background), to put back the tab's own per-tab zoom
// and to know the user's zoom while ours is on.

const PER_TAB = { mode: 'automatic', scope: 'per-tab' };

export const sameZoom = (a, b) => Math.abs(a - b) < 0.0005;

// tabs: the browser's tabs API. load() and save(records) keep the records
// of the tabs zoomed, { [tabId]: { before: { zoom, mode, scope }, factor } },
// where they outlive the background.
export function tabZoom({ tabs, load, save }) {
  let records = null;
  const queues = new Map();
  const inFlight = new Map();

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

  // The tab at `factor`, for this tab alone.
  function set(tabId, factor) {
    return queued(tabId, async () => {
      let record = await recordOf(tabId);
      if (!record) {
        const settings = await tabs.getZoomSettings(tabId);
        record = { before: { zoom: await tabs.getZoom(tabId), mode: settings.mode, scope: settings.scope }, factor: null };
        await keep(tabId, record);
        if (settings.mode !== PER_TAB.mode || settings.scope !== PER_TAB.scope) {
          try {
            await tabs.setZoomSettings(tabId, PER_TAB);
          } catch (error) {
            await keep(tabId, null);
            throw new Error(`this browser zooms the whole site only, not one tab (${error.message})`);
          }
        }
      }
      // Not per-tab any more: a new page reset the tab, and its own re-apply follows.
      if (!(await setTabZoom(tabId, factor))) return keep(tabId, null);
      record.factor = factor;
      await keep(tabId, record);
    });
  }

  // The tab back to what it had before we zoomed it.
  function release(tabId) {
    return queued(tabId, async () => {
      const record = await recordOf(tabId);
      if (!record) return;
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
  function ownZoom(tabId) {
    return queued(tabId, async () => (await recordOf(tabId))?.before.zoom ?? tabs.getZoom(tabId));
  }

  // A new document committed. Chromium has reset the tab to the site's zoom
  // then: nothing of ours is left to put back. Where the tab's zoom stays
  // per-tab across pages (Firefox without site-specific zoom), ours stays.
  function navigated(tabId) {
    return queued(tabId, async () => {
      if (!(await recordOf(tabId))) return;
      if ((await tabs.getZoomSettings(tabId)).scope !== 'per-tab') await keep(tabId, null);
    });
  }

  function closed(tabId) {
    return queued(tabId, async () => {
      if (await recordOf(tabId)) await keep(tabId, null);
    });
  }

  // The browser's onZoomChange: notes a setZoom of ours that reached the site.
  function zoomChanged(change) {
    const call = inFlight.get(change.tabId);
    if (call && change.zoomSettings?.scope === 'per-origin' && sameZoom(change.newZoomFactor, call.factor))
      call.reachedSite = change;
  }

  return { set, release, ownZoom, navigated, closed, zoomChanged };
}
