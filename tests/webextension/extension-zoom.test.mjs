// A tab's zoom for the viewport classes (lib/zoom.js), against stand-ins for
// the browsers' tabs API that behave as Chromium and Firefox were seen to:
// the site's saved zoom never changes, and a tab put back is as it was, also
// when a new page comes in between two calls.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { fileURLToPath } from 'node:url';
import path from 'node:path';

const resources = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../webextension');
const { tabZoom, sameZoom, releaseCalls, reportedLevelBefore, unreportedLevelBefore, reachedSite, stillArriving } =
  await import(path.join(resources, 'lib', 'zoom.js'));

const MOBILE = 3.282;
const TABLET = 1.561;

// Chromium's tab zoom: sites' saved levels, each tab automatic per-origin
// until switched; setZoom in per-origin saves for the site; per-tab back to
// per-origin hands the tab's level to a site that has none; "disabled"
// puts the tab at the default level; a new page resets the tab.
function chromiumTabs(savedZoom = {}) {
  const sites = new Map(Object.entries(savedZoom));
  const siteChanges = [];
  const tabs = new Map();
  const calls = [];
  let interruption = null; // { at: call number, run }: before that call takes effect
  let zoomChanged = () => {};

  const tab = (id) => tabs.get(id) ?? assert.fail(`no tab ${id}`);
  const level = (t) => (t.scope === 'per-tab' ? t.zoom : sites.get(t.host) ?? 1);
  // Saving the default level keeps nothing, as in the profile.
  const save = (host, zoom) => {
    const old = sites.get(host);
    if (sameZoom(zoom, 1)) sites.delete(host);
    else sites.set(host, zoom);
    if (old !== sites.get(host)) siteChanges.push([host, old, sites.get(host)]);
  };
  const changed = (id, oldZoomFactor, t) => {
    if (!sameZoom(oldZoomFactor, level(t)))
      zoomChanged({ tabId: id, oldZoomFactor, newZoomFactor: level(t), zoomSettings: { mode: t.mode, scope: t.scope } });
  };
  const hook = (name) => {
    calls.push(name);
    if (interruption?.at === calls.length) interruption.run();
  };

  const api = {
    async getZoom(id) {
      hook('getZoom');
      return level(tab(id));
    },
    async getZoomSettings(id) {
      hook('getZoomSettings');
      const { mode, scope } = tab(id);
      return { mode, scope, defaultZoomFactor: 1 };
    },
    async setZoom(id, factor) {
      hook('setZoom');
      const t = tab(id);
      if (t.mode === 'disabled') throw new Error('Cannot zoom a tab in disabled mode.');
      const old = level(t);
      const zoom = factor === 0 ? 1 : factor;
      if (t.scope === 'per-tab') t.zoom = zoom;
      else save(t.host, zoom);
      changed(id, old, t);
    },
    async setZoomSettings(id, { mode, scope }) {
      hook(`setZoomSettings ${mode} ${scope}`);
      if (scope === 'per-origin' && mode !== 'automatic') throw new Error('Can only set scope to "per-origin" in "automatic" mode.');
      const t = tab(id);
      const old = level(t);
      if (scope === 'per-origin' && t.scope === 'per-tab' && !sites.has(t.host)) save(t.host, t.zoom);
      if (scope === 'per-tab' && t.scope !== 'per-tab') t.zoom = old;
      if (mode === 'disabled') t.zoom = 1;
      Object.assign(t, { mode, scope });
      changed(id, old, t);
    },
  };
  return {
    api, sites, siteChanges, calls,
    open(id, host) {
      tabs.set(id, { host, mode: 'automatic', scope: 'per-origin', zoom: 1 });
    },
    navigate(id, host) {
      Object.assign(tab(id), { host: host ?? tab(id).host, mode: 'automatic', scope: 'per-origin' });
    },
    state(id) {
      const t = tab(id);
      return { zoom: level(t), mode: t.mode, scope: t.scope };
    },
    listen(listener) {
      zoomChanged = listener;
    },
    // `run` just before the tab API call `after` calls from now.
    interrupt(after, run) {
      interruption = { at: calls.length + after, run };
    },
  };
}

// Firefox's: no setZoomSettings at all; per-origin (site-specific zoom, the
// default: setZoom saves the level for the host name, 0 removes it) or
// per-tab for every tab, kept across pages.
// With `lagging`, as the real browser does it: a new page keeps showing the
// level of the page before until the browser has looked up its site's level
// (`settle`); setZoom saves for the site the tab shows at that moment, and
// its report (onZoomChange, only when the shown level changes, with the
// level shown before) comes after the call has returned.
function firefoxTabs({ siteSpecific, savedZoom = {}, lagging = false }) {
  const sites = new Map(Object.entries(savedZoom));
  const tabs = new Map();
  const scope = siteSpecific ? 'per-origin' : 'per-tab';
  const tab = (id) => tabs.get(id) ?? assert.fail(`no tab ${id}`);
  const siteLevel = (t) => (siteSpecific ? sites.get(t.host) ?? 1 : t.zoom);
  const level = (t) => t.shown ?? siteLevel(t);
  let zoomChanged = () => {};
  let beforeSetZoom = null; // runs once, just before the next setZoom takes effect
  const report = (change) => (lagging ? setTimeout(() => zoomChanged(change), 60) : zoomChanged(change));
  const api = {
    get: async (id) => ({ id, url: `https://${tab(id).host}/` }),
    getZoom: async (id) => level(tab(id)),
    getZoomSettings: async () => ({ mode: 'automatic', scope, defaultZoomFactor: 1 }),
    async setZoom(id, factor) {
      if (beforeSetZoom) {
        const run = beforeSetZoom;
        beforeSetZoom = null;
        run();
      }
      const t = tab(id);
      const old = level(t);
      if (!siteSpecific) t.zoom = factor === 0 ? 1 : factor;
      else if (factor === 0) sites.delete(t.host);
      else sites.set(t.host, factor);
      t.shown = undefined;
      if (!lagging || !sameZoom(old, level(t)))
        report({ tabId: id, oldZoomFactor: old, newZoomFactor: level(t), zoomSettings: { mode: 'automatic', scope } });
    },
    async setZoomSettings(id, settings) {
      throw new Error(`Unsupported zoom settings: ${JSON.stringify(settings)}`);
    },
  };
  return {
    api, sites,
    open(id, host, zoom = 1) {
      tabs.set(id, { host, zoom });
    },
    navigate(id, host) {
      const t = tab(id);
      if (lagging) t.shown = level(t);
      t.host = host;
    },
    // The browser has applied the new page's site level.
    settle(id) {
      const t = tab(id);
      const old = level(t);
      t.shown = undefined;
      if (!sameZoom(old, level(t))) report({ tabId: id, oldZoomFactor: old, newZoomFactor: level(t), zoomSettings: { mode: 'automatic', scope } });
    },
    state(id) {
      return { zoom: level(tab(id)), mode: 'automatic', scope };
    },
    listen(listener) {
      zoomChanged = listener;
    },
    beforeNextSetZoom(run) {
      beforeSetZoom = run;
    },
    // Whether a run asked for was still waiting for a setZoom (now dropped).
    disarm() {
      const armed = beforeSetZoom !== null;
      beforeSetZoom = null;
      return armed;
    },
  };
}

function zoomOver(browser, storage = { records: {}, sites: {} }) {
  const zoom = tabZoom({
    tabs: browser.api,
    settleMs: 200,
    load: async () => structuredClone(storage.records),
    save: async (records) => { storage.records = structuredClone(records); },
    sites: {
      load: async () => structuredClone(storage.sites ?? {}),
      save: async (records) => { storage.sites = structuredClone(records); },
    },
  });
  browser.listen?.(zoom.zoomChanged);
  return { zoom, storage };
}

test('Chromium: a viewport sequence zooms the tab alone and leaves tab and site as they were', async () => {
  // The way the background asks: set for a class, put back for none; "page"
  // is a new document (the browser resets the tab, the background says so).
  const sequences = [
    ['mobile', 'release'],
    ['mobile', 'tablet', 'release'],
    ['mobile', 'release', 'mobile', 'release'],
    ['mobile', 'page', 'release'],
    ['mobile', 'page', 'mobile', 'tablet', 'release'],
    ['release'],
  ];
  for (const saved of [{}, { 'example.com': 1.25 }]) {
    for (const sequence of sequences) {
      const what = `${JSON.stringify(saved)} ${sequence.join(' → ')}`;
      const browser = chromiumTabs(saved);
      const { zoom } = zoomOver(browser);
      browser.open(1, 'example.com');
      const start = browser.state(1);
      for (const step of sequence) {
        if (step === 'release') await zoom.release(1);
        else if (step === 'page') {
          browser.navigate(1);
          await zoom.navigated(1);
        } else {
          await zoom.set(1, step === 'mobile' ? MOBILE : TABLET);
          assert.deepEqual(browser.state(1), { zoom: step === 'mobile' ? MOBILE : TABLET, mode: 'automatic', scope: 'per-tab' }, what);
          assert.equal(await zoom.ownZoom(1), start.zoom, `${what}: the user's zoom is known while ours is on`);
        }
      }
      assert.deepEqual(browser.state(1), start, what);
      assert.deepEqual(browser.siteChanges, [], `${what}: the site's zoom never changes, not even for a moment`);
    }
  }

  // The stand-in has the trap: switching straight back saves our zoom for the site.
  const browser = chromiumTabs();
  browser.open(1, 'example.com');
  await browser.api.setZoomSettings(1, { mode: 'automatic', scope: 'per-tab' });
  await browser.api.setZoom(1, MOBILE);
  await browser.api.setZoomSettings(1, { mode: 'automatic', scope: 'per-origin' });
  assert.deepEqual(Object.fromEntries(browser.sites), { 'example.com': MOBILE });
});

test('Chromium: a new page arriving before any one zoom call leaves no zoom with any site', async () => {
  // What is asked when the page arrives; the new page's site and the sites' saved zoom.
  const actions = {
    'zoomed first': { ours: false, run: (zoom) => zoom.set(1, MOBILE) },
    'zoomed again': { ours: true, run: (zoom) => zoom.set(1, MOBILE) },
    'put back': { ours: true, run: (zoom) => zoom.release(1) },
  };
  const savedZoom = [{}, { 'example.com': 1.25 }, { 'other.org': 1.5 }, { 'example.com': 0.9, 'other.org': 1.5 }];
  // The page arrives before call `at` of the action (0: never; 'unseen':
  // before the action starts, not yet handled by the background).
  async function run(action, saved, host, at) {
    const what = `${action.name}, page to ${host} before call ${at}, ${JSON.stringify(saved)}`;
    const browser = chromiumTabs(saved);
    const { zoom } = zoomOver(browser);
    browser.open(1, 'example.com');
    if (action.ours) await zoom.set(1, TABLET);
    const start = browser.calls.length;
    if (at === 'unseen') browser.navigate(1, host);
    else if (at > 0) browser.interrupt(at, () => browser.navigate(1, host));
    await action.run(zoom);
    const calls = browser.calls.slice(start);
    assert.deepEqual(Object.fromEntries(browser.sites), saved, what);

    // What the background does for a new page, then back to no class.
    await zoom.navigated(1);
    await zoom.set(1, MOBILE);
    await zoom.release(1);
    const site = at === 0 ? 'example.com' : host;
    assert.deepEqual(browser.state(1), { zoom: saved[site] ?? 1, mode: 'automatic', scope: 'per-origin' }, what);
    assert.deepEqual(Object.fromEntries(browser.sites), saved, what);
    // Only a page arriving right before setZoom makes it reach a site, and it is undone.
    if (calls[at - 1] !== 'setZoom')
      assert.deepEqual(browser.siteChanges, [], `${what}: the site's zoom never changes, not even for a moment`);
    return calls.length;
  }
  for (const [name, action] of Object.entries(actions)) {
    for (const saved of savedZoom) {
      for (const host of ['example.com', 'other.org']) {
        const calls = await run({ name, ...action }, saved, host, 0);
        for (const at of ['unseen', ...Array.from({ length: calls }, (_, i) => i + 1)])
          await run({ name, ...action }, saved, host, at);
      }
    }
  }
});

test('Chromium: a tab per-tab before stays so, at its own zoom; requests for a tab run in the order asked', async () => {
  const browser = chromiumTabs();
  const { zoom, storage } = zoomOver(browser);
  browser.open(1, 'example.com');
  browser.open(2, 'example.com');
  await browser.api.setZoomSettings(1, { mode: 'automatic', scope: 'per-tab' });
  await browser.api.setZoom(1, 0.8);
  await zoom.set(1, MOBILE);
  await zoom.release(1);
  assert.deepEqual(browser.state(1), { zoom: 0.8, mode: 'automatic', scope: 'per-tab' });

  // Not awaited one by one: two tabs at once, and set, set, put back on one.
  await Promise.all([zoom.set(1, TABLET), zoom.set(2, MOBILE), zoom.set(2, TABLET), zoom.release(2)]);
  assert.deepEqual(browser.state(2), { zoom: 1, mode: 'automatic', scope: 'per-origin' });
  assert.deepEqual(Object.keys(storage.records), ['1'], 'each tab\'s record kept apart');
  assert.deepEqual(browser.siteChanges, []);
});

test('Chromium: a background started again puts back what the one before zoomed', async () => {
  const browser = chromiumTabs({ 'example.com': 1.25 });
  const first = zoomOver(browser);
  browser.open(1, 'example.com');
  await first.zoom.set(1, MOBILE);
  const again = zoomOver(browser, first.storage);
  assert.equal(await again.zoom.ownZoom(1), 1.25);
  await again.zoom.release(1);
  assert.deepEqual(browser.state(1), { zoom: 1.25, mode: 'automatic', scope: 'per-origin' });
  assert.deepEqual(browser.siteChanges, []);

  // A record that does not read counts as none: the tab is left alone.
  const odd = zoomOver(browser, { records: { 1: 3.282 } });
  const calls = browser.calls.length;
  await odd.zoom.release(1);
  assert.equal(browser.calls.length, calls, 'no call for it');
});

test('Chromium: a background stopped between taking the tab per-tab and zooming it leaves a record the next one completes', async () => {
  for (const saved of [{}, { 'example.com': 1.25 }]) {
    const browser = chromiumTabs(saved);
    const first = zoomOver(browser);
    browser.open(1, 'example.com');
    const start = browser.state(1);
    // The record is written with the level the tab is about to get; the
    // background stops before the level reaches the tab.
    const setZoom = browser.api.setZoom;
    browser.api.setZoom = async () => {
      browser.api.setZoom = setZoom;
      throw new Error('the background stopped');
    };
    await assert.rejects(first.zoom.set(1, MOBILE));
    assert.equal(browser.state(1).scope, 'per-tab');
    const again = zoomOver(browser, first.storage);
    await again.zoom.set(1, MOBILE);
    assert.deepEqual(browser.state(1), { zoom: MOBILE, mode: 'automatic', scope: 'per-tab' }, 'the same level asked again reaches the tab');
    await again.zoom.release(1);
    assert.deepEqual(browser.state(1), start);
    assert.deepEqual(browser.siteChanges, []);
  }
});

test('Firefox: the site is zoomed where the browser zooms whole sites, and its own level comes back exactly', async () => {
  // A site without a level of its own, one the user set, one the user set to 100 %.
  for (const saved of [{}, { 'example.com': 1.1 }, { 'example.com': 1 }]) {
    const what = JSON.stringify(saved);
    const browser = firefoxTabs({ siteSpecific: true, savedZoom: { ...saved, 'other.org': 0.9 } });
    const first = zoomOver(browser);
    browser.open(1, 'example.com');
    browser.open(2, 'example.com');
    browser.open(3, 'other.org');
    await first.zoom.set(1, MOBILE, 'example.com');
    assert.equal(browser.state(2).zoom, MOBILE, `${what}: both tabs of the site agree`);
    assert.equal(browser.state(3).zoom, 0.9, `${what}: other sites keep theirs`);
    assert.equal(await first.zoom.ownZoom(2, 'example.com'), saved['example.com'] ?? 1, `${what}: the user's level is known`);
    // The second tab asks too, and then a class after another, as the background does.
    await Promise.all([first.zoom.set(2, MOBILE, 'example.com'), first.zoom.set(1, TABLET, 'example.com')]);
    assert.equal(browser.state(2).zoom, TABLET);
    // A new page of the site keeps the site's zoom; the background started again still knows the level before.
    browser.navigate(1, 'example.com');
    await first.zoom.navigated(1);
    const again = zoomOver(browser, first.storage);
    await Promise.all([again.zoom.release(1, 'example.com'), again.zoom.release(2, 'example.com')]);
    // A level saved at the default is the same zoom as none, and the browser
    // tells the two apart nowhere: it comes back as none.
    const expected = saved['example.com'] === 1 ? {} : saved;
    assert.deepEqual(Object.fromEntries(browser.sites), { ...expected, 'other.org': 0.9 }, `${what}: the sites' levels as before`);
    assert.equal(browser.state(2).zoom, saved['example.com'] ?? 1);
    assert.deepEqual(first.storage.sites, {});
  }

  // A tab that went to another site before the call zooms neither.
  const browser = firefoxTabs({ siteSpecific: true });
  const { zoom } = zoomOver(browser);
  browser.open(1, 'example.com');
  await zoom.set(1, MOBILE, 'example.com');
  browser.navigate(1, 'other.org');
  await zoom.release(1, 'example.com');
  await zoom.set(1, TABLET, 'example.com');
  assert.deepEqual(Object.fromEntries(browser.sites), { 'example.com': MOBILE }, 'left for the next tab of the site');
  // A new page of another site arriving right before the call: that site's
  // level goes back at once, whether it had one or not.
  for (const saved of [{}, { 'other.org': 0.9 }]) {
    const racing = firefoxTabs({ siteSpecific: true, savedZoom: saved });
    const raced = zoomOver(racing);
    racing.open(1, 'example.com');
    racing.beforeNextSetZoom(() => racing.navigate(1, 'other.org'));
    await raced.zoom.set(1, MOBILE, 'example.com');
    assert.deepEqual(Object.fromEntries(racing.sites), saved, `set, ${JSON.stringify(saved)}`);
    racing.navigate(1, 'example.com');
    await raced.zoom.set(1, MOBILE, 'example.com');
    racing.beforeNextSetZoom(() => racing.navigate(1, 'other.org'));
    await raced.zoom.release(1, 'example.com');
    assert.deepEqual(Object.fromEntries(racing.sites), { ...saved, 'example.com': MOBILE }, `put back, ${JSON.stringify(saved)}`);
    // The next tab of the site puts it back.
    racing.open(2, 'example.com');
    await raced.zoom.release(2, 'example.com');
    assert.deepEqual(Object.fromEntries(racing.sites), saved);
  }

  // A page that is no site cannot be zoomed: said, not swallowed.
  browser.open(4, '');
  await assert.rejects(zoom.set(4, MOBILE, ''), /zooms whole sites only/);
});

test('Firefox: per-tab zoom set and put back where site-specific zoom is off', async () => {
  const perTab = firefoxTabs({ siteSpecific: false });
  const { zoom } = zoomOver(perTab);
  perTab.open(1, 'example.com', 1.1);
  await zoom.set(1, MOBILE, 'example.com');
  assert.equal(perTab.state(1).zoom, MOBILE);
  // The zoom stays across pages here, and so does the record of what was before.
  perTab.navigate(1, 'other.org');
  await zoom.navigated(1);
  assert.equal(await zoom.ownZoom(1, 'other.org'), 1.1);
  await zoom.set(1, TABLET, 'other.org');
  await zoom.release(1, 'other.org');
  assert.equal(perTab.state(1).zoom, 1.1);
});

test('Firefox: a page of another site arriving while a site is zoomed keeps its own level', async () => {
  // The page arrives at one of the moments the browser allows, with the
  // browser as slow to apply the new site's level and to report as it was
  // seen: the arriving site's level afterwards is the one it had, and the
  // zoomed site's is ours.
  const LOCAL = 'localhost';
  const LATE = 'late.example';
  const moments = {
    // The background heard of the page before the call (onBeforeNavigate).
    'announced': async (browser, zoom, call) => {
      zoom.navigating(1);
      browser.navigate(1, LATE);
      await call();
      browser.settle(1);
    },
    // The address changed just before the call, level not yet applied. The
    // browser reports only the level of the page before then, and the site's
    // own level was never shown: it cannot be known, and goes back to none.
    'before the call': async (browser, zoom, call) => {
      browser.beforeNextSetZoom(() => browser.navigate(1, LATE));
      await call();
      browser.settle(1);
    },
    // The address changed and the site's level applied just before the call.
    'settled before the call': async (browser, zoom, call) => {
      browser.beforeNextSetZoom(() => {
        browser.navigate(1, LATE);
        browser.settle(1);
      });
      await call();
    },
  };
  for (const [moment, arrive] of Object.entries(moments)) {
    for (const saved of [{}, { [LATE]: 0.9 }]) {
      for (const first of [true, false]) {
        const what = `${moment}, ${first ? 'first zoom' : 'the same zoom again'}, ${JSON.stringify(saved)}`;
        const browser = firefoxTabs({ siteSpecific: true, savedZoom: saved, lagging: true });
        const { zoom } = zoomOver(browser);
        browser.open(1, LOCAL);
        if (!first) await zoom.set(1, TABLET, LOCAL);
        await arrive(browser, zoom, () => zoom.set(1, TABLET, LOCAL));
        // No call went out (the site had the zoom already): the page comes after.
        if (browser.disarm()) {
          browser.navigate(1, LATE);
          browser.settle(1);
        }
        await new Promise((resolve) => setTimeout(resolve, 100)); // late reports
        const unknowable = moment === 'before the call' && first;
        const before = unknowable ? undefined : saved[LATE];
        assert.equal(browser.sites.get(LATE), before, `${what}: the arriving site's level`);
        // The page's own commit, then the way back to no class on the zoomed site.
        await zoom.navigated(1);
        await zoom.release(1, LATE);
        browser.open(2, LOCAL);
        await zoom.release(2, LOCAL);
        assert.deepEqual(Object.fromEntries(browser.sites), unknowable ? {} : saved, `${what}: every site as before`);
      }
    }
  }

  // A page that never arrives holds nothing back for long, and one that
  // failed at once holds nothing back at all.
  const browser = firefoxTabs({ siteSpecific: true, lagging: true });
  const { zoom } = zoomOver(browser);
  browser.open(1, LOCAL);
  zoom.navigating(1);
  zoom.navigationEnded(1);
  await zoom.set(1, TABLET, LOCAL);
  assert.equal(browser.sites.get(LOCAL), TABLET);
});

test('the decisions apart from the browser: how a tab goes back, which level a site reached by mistake gets back', () => {
  const perTab = { mode: 'automatic', scope: 'per-tab' };
  const perOrigin = { mode: 'automatic', scope: 'per-origin' };
  const cases = [
    // before, now, the calls
    [{ ...perTab, zoom: 0.8 }, perTab, [{ zoom: 0.8 }]],
    [{ mode: 'manual', scope: 'per-tab', zoom: 0.8 }, perTab, [{ zoom: 0.8 }, { settings: { mode: 'manual', scope: 'per-tab' } }]],
    // Straight back to per-origin would hand our level to a site with none saved.
    [{ ...perOrigin, zoom: 1.25 }, perTab, [{ settings: { mode: 'disabled', scope: 'per-tab' } }, { settings: perOrigin }]],
    // A new page reset the tab: nothing of ours is left.
    [{ ...perOrigin, zoom: 1 }, perOrigin, []],
    [{ ...perTab, zoom: 1 }, perOrigin, []],
  ];
  for (const [before, now, calls] of cases)
    assert.deepEqual(releaseCalls(before, now), calls, `${JSON.stringify(before)} from ${JSON.stringify(now)}`);

  // [the browser's report, the level the tab shows now, what the site goes back to]
  const levels = [
    [{ oldZoomFactor: 0.9 }, MOBILE, 0.9],
    // The report shows the page before's level (ours): the site had none.
    [{ oldZoomFactor: MOBILE }, MOBILE, 1],
    [null, MOBILE, 1],
    [{ oldZoomFactor: Number.NaN }, MOBILE, 1],
    // Neither tells: the site does not show ours, it is left alone.
    [null, 1.1, null],
  ];
  for (const [report, now, back] of levels)
    assert.equal(reportedLevelBefore(report, MOBILE) ?? unreportedLevelBefore(now, MOBILE, 1), back, JSON.stringify(report));

  const call = { factor: MOBILE };
  assert.equal(reachedSite({ newZoomFactor: MOBILE, zoomSettings: perOrigin }, call), true);
  assert.equal(reachedSite({ newZoomFactor: MOBILE, zoomSettings: perTab }, call), false, 'the tab alone');
  assert.equal(reachedSite({ newZoomFactor: TABLET, zoomSettings: perOrigin }, call), false, 'not our level');
  assert.equal(reachedSite({ newZoomFactor: MOBILE, zoomSettings: perOrigin }, undefined), false, 'no call of ours');
  // A page whose end the browser never reported stops counting after a while.
  assert.deepEqual([[undefined, 5], [0, 9999], [0, 10000]].map(([since, now]) => stillArriving(since, now)), [false, true, false]);
});
