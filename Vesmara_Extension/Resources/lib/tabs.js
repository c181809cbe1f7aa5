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

import { tabRules } from './rules.js';
import { webHostname } from './settings.js';

// api: {dnr (declarativeNetRequest), webNavigation, tabs}.
export function tabRequests({ dnr, webNavigation, tabs }) {
  const known = new Map(); // tab id -> {host, hosts: Set}
  let settings = null;
  let versions = null;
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
      const list = [...known].map(([tabId, { host, hosts }]) => ({ tabId, host, hosts: [...hosts] }));
      const rules = tabRules(settings, list, { versions });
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

  return {
    // The settings in force (and the full versions known) changed.
    async apply(next, nextVersions = null) {
      settings = next;
      versions = nextVersions;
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
    closed(tabId) {
      if (known.delete(tabId)) update();
    },
  };
}
