// The rules for the requests of documents without an origin of their own,
// tab by tab (tabRules in lib/rules.js): which hosts have documents in each
// tab, followed through the browser's navigation events, and the browser's
// session rules kept in step with them and with the settings in force.
//
// A host joins its tab as soon as a frame starts loading from it, before
// that document can ask for anything, and a page on its way into the tab
// decides its rule from then on, so the rule is in place before the page's
// own frames start. The hosts of a tab start again when its top document
// has changed (read from the browser then, which also lists the frames of a
// page it brings back from its cache).
//
// The same session rules carry the tabs' own settings ("This tab only",
// tabOwnRules), which go before everything else in their tab until the tab
// closes or the setting is cleared. They are kept in `store` (the
// extension's session storage: nothing lasts beyond the browser's session),
// so that a background stopped and started again knows them.

import { tabOwnRules, tabRules } from './rules.js';
import { VIEWPORTS, userAgentProblem, webHostname } from './settings.js';

// api: {dnr (declarativeNetRequest), webNavigation, tabs, store: {load,
// save} for the tabs' own settings (an object of tab ids)}.
export function tabRequests({ dnr, webNavigation, tabs, store = null }) {
  const known = new Map(); // tab id -> {host, hosts: Set}
  const own = new Map(); // tab id -> {userAgent, viewport, name}
  let loaded = null;
  let settings = null;
  let versions = null;
  let responseHeaderConditions = false;
  let hintOrigins = [];
  let read = null; // the first look at the open tabs
  let installed = null;
  let chain = Promise.resolve();

  const entryOf = (tabId) => {
    if (!known.has(tabId)) known.set(tabId, { host: '', hosts: new Set() });
    return known.get(tabId);
  };

  // The tab's documents as the browser lists them now.
  async function readTab(tabId) {
    let frames = [];
    try {
      frames = (await webNavigation.getAllFrames({ tabId })) ?? [];
    } catch {
      // a tab going away
    }
    const entry = entryOf(tabId);
    for (const frame of frames) {
      const host = webHostname(frame.url);
      if (frame.frameId === 0) entry.host = host;
      if (host) entry.hosts.add(host);
    }
  }

  // Puts the rules in place when they changed; one change at a time.
  function update() {
    const run = chain.then(async () => {
      if (!settings) return;
      // A tab of its own setting needs no rule for its opaque initiators:
      // its own rules take every request.
      const list = [...known].filter(([tabId]) => !own.has(tabId))
        .map(([tabId, { host, hosts }]) => ({ tabId, host, hosts: [...hosts] }));
      const rules = tabRules(settings, list, { versions });
      rules.push(...tabOwnRules([...own].map(([tabId, setting]) => ({ tabId, setting, hosts: [...(known.get(tabId)?.hosts ?? [])] })),
        { versions, responseHeaderConditions, hintOrigins, firstId: rules.length + 1 }));
      const text = JSON.stringify(rules);
      if (text === installed) return;
      const removeRuleIds = (await dnr.getSessionRules()).map((rule) => rule.id);
      await dnr.updateSessionRules({ removeRuleIds, addRules: rules });
      installed = text;
    });
    // A change the browser refused leaves those requests to the global
    // setting, as before; the next change tries again.
    chain = run.catch(() => { installed = null; });
    return chain;
  }

  function starting(details) {
    const host = webHostname(details.url);
    if (details.tabId < 0 || !host) return;
    const entry = entryOf(details.tabId);
    const top = details.frameId === 0 && entry.host !== host;
    if (top) entry.host = host;
    if (!top && entry.hosts.has(host)) return;
    entry.hosts.add(host);
    update();
  }

  function loadOwn() {
    loaded ??= (async () => {
      const kept = (await store?.load()) ?? {};
      for (const [tabId, setting] of Object.entries(kept)) {
        if (setting && typeof setting.userAgent === 'string') own.set(Number(tabId), setting);
      }
    })().catch(() => {});
    return loaded;
  }

  function saveOwn() {
    return store?.save(Object.fromEntries(own)).catch(() => {});
  }

  return {
    // The settings in force (and the full versions known) changed; options:
    // responseHeaderConditions and hintOrigins, as for planRules.
    async apply(next, nextVersions = null, options = {}) {
      settings = next;
      versions = nextVersions;
      responseHeaderConditions = options.responseHeaderConditions === true;
      hintOrigins = options.hintOrigins ?? [];
      await loadOwn();
      read ??= (async () => {
        for (const tab of await tabs.query({})) if (tab.id >= 0) await readTab(tab.id);
      })().catch(() => {});
      await read;
      return update();
    },
    // webNavigation.onBeforeNavigate: a frame starts loading.
    starting,
    // webNavigation.onCommitted: a frame holds a new document; a new top
    // document brings a new set of frames.
    committed(details) {
      if (details.tabId < 0) return;
      if (details.frameId !== 0) {
        starting(details);
        return;
      }
      const host = webHostname(details.url);
      known.set(details.tabId, { host, hosts: new Set(host ? [host] : []) });
      readTab(details.tabId).then(update);
    },
    // (A background started just now reads the kept settings first, so a
    // tab closed meanwhile is forgotten there too.)
    closed(tabId) {
      const wasKnown = known.delete(tabId);
      return loadOwn().then(() => {
        const had = own.delete(tabId);
        if (had) saveOwn();
        if (wasKnown || had) return update();
      });
    },
    // The tab's own setting ({userAgent, viewport, name}), or null to clear
    // it: in force once the returned promise is done.
    // A user agent that cannot go out as one header line, or a viewport
    // that is none, is refused.
    async setOwn(tabId, setting) {
      await loadOwn();
      if (setting) {
        const userAgent = String(setting.userAgent ?? '');
        const viewport = String(setting.viewport ?? '');
        const problem = userAgentProblem(userAgent);
        if (problem) throw new Error(`the setting cannot apply: ${problem}`);
        if (viewport && !VIEWPORTS.includes(viewport)) throw new Error(`the setting cannot apply: its viewport “${viewport}” is none`);
        own.set(tabId, { userAgent, viewport, name: String(setting.name ?? '') });
      } else {
        own.delete(tabId);
      }
      await saveOwn();
      await update();
      if (settings && installed === null) throw new Error('the browser did not take the rules for this tab');
    },
    // The ids of the tabs with a setting of their own.
    async ownTabs() {
      await loadOwn();
      return new Set(own.keys());
    },
    // The tab's own setting, or null.
    async ownOf(tabId) {
      await loadOwn();
      return own.get(tabId) ?? null;
    },
  };
}
