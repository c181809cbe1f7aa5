// The client hints a site asks for. A Chromium browser sends the
// high-entropy hints (full versions, platform version, model ...) only to
// an origin that asked for them: an Accept-CH header on a top-level
// document's response from a secure origin names them, and the browser
// keeps that list for the origin (replaced by the next Accept-CH, kept
// across restarts) and sends those hints on the requests to it. A response
// whose Critical-CH names a hint the request went without is asked for
// again at once, with it.
//
// The header rules remove every high-entropy hint where a setting applies,
// so the browser's own values never go out beside another browser's user
// agent. For the origins that asked, rules above those (hintRules, placed
// with the settings' rules) set the hints asked for to the values of the
// identity in force there: the same values the page gets from
// navigator.userAgentData. An origin that did not ask gets none, as from
// the browser itself.
//
// The origins are learned by watching responses (webRequest, without
// blocking them), so the rule for an origin goes in after the response
// that asked. The browser's own second request for a Critical-CH may go
// out before it: that request then carries none of the hints (they are
// removed, never the browser's own), and from the next request on they are
// there. Origins seen in private windows are not learned: their rules
// would reach the normal windows too.

import { CLIENT_HINT_HEADERS, LOW_ENTROPY_HINTS } from './profile.js';

// The hints that go only to origins that asked.
export const ASKED_HINTS = CLIENT_HINT_HEADERS.filter((header) => !LOW_ENTROPY_HINTS.includes(header));

// How many origins are kept (the least recently asked go first), and how
// old an origin's mark may grow before another response asking the same
// renews it.
export const MAX_HINT_ORIGINS = 500;
const RENEW_MS = 24 * 60 * 60 * 1000;

// Above every site entry's rules (2 and up, one per label), below a tab's
// own (TAB_OWN_PRIORITY in lib/rules.js), whose allow rule sets these aside.
export const HINT_PRIORITY = 500;

// The origin of an address the browser gives client hints to (https, or
// http on a loopback name), as `scheme://host[:port]`; '' for any other.
export function hintOrigin(url) {
  let parsed;
  try {
    parsed = new URL(url);
  } catch {
    return '';
  }
  if (parsed.protocol === 'https:') return parsed.origin;
  if (parsed.protocol === 'http:' && ['localhost', '127.0.0.1', '[::1]'].includes(parsed.hostname)) return parsed.origin;
  return '';
}

// The hints a response's Accept-CH headers name, of ASKED_HINTS, in that
// order; null when the response has no Accept-CH (the origin's list stays as
// it was). An empty list forgets the origin's.
export function acceptedHints(responseHeaders) {
  let named = null;
  for (const { name, value } of Array.isArray(responseHeaders) ? responseHeaders : []) {
    if (String(name).toLowerCase() !== 'accept-ch') continue;
    named ??= new Set();
    for (const token of String(value ?? '').split(',')) named.add(token.split(';')[0].trim().toLowerCase());
  }
  return named && ASKED_HINTS.filter((hint) => named.has(hint));
}

// The origins' table ({origin: {hints, at}}) after a response of `origin`
// named `hints` (acceptedHints) at `now`. Returns {table, rulesChange (the
// hints any origin gets changed), save (the table changed)}.
export function withResponse(table, origin, hints, now) {
  const kept = table[origin];
  if (!origin || hints === null) return { table, rulesChange: false, save: false };
  if (!hints.length) {
    if (!kept) return { table, rulesChange: false, save: false };
    const { [origin]: _gone, ...rest } = table;
    return { table: rest, rulesChange: true, save: true };
  }
  const same = kept && kept.hints.length === hints.length && kept.hints.every((hint, i) => hint === hints[i]);
  if (same && now - kept.at < RENEW_MS) return { table, rulesChange: false, save: false };
  let next = { ...table, [origin]: { hints: [...hints], at: now } };
  let rulesChange = !same;
  const origins = Object.keys(next);
  if (origins.length > MAX_HINT_ORIGINS) {
    const oldest = origins.sort((a, b) => next[a].at - next[b].at).slice(0, origins.length - MAX_HINT_ORIGINS);
    next = Object.fromEntries(Object.entries(next).filter(([name]) => !oldest.includes(name)));
    rulesChange = true;
  }
  return { table: next, rulesChange, save: true };
}

// The origins of a table that are still well formed, the most recently
// asked first: [{origin, host, hints}].
export function hintOrigins(table) {
  const list = [];
  for (const [origin, entry] of Object.entries(table && typeof table === 'object' ? table : {})) {
    if (hintOrigin(origin) !== origin || !Array.isArray(entry?.hints)) continue;
    const hints = ASKED_HINTS.filter((hint) => entry.hints.includes(hint));
    if (hints.length) list.push({ origin, host: new URL(origin).hostname, hints, at: Number(entry.at) || 0 });
  }
  return list.sort((a, b) => b.at - a.at).map(({ origin, host, hints }) => ({ origin, host, hints }));
}

// The two rules that give an origin the hints it asked for: its top-level
// documents, and what its own documents (and those of names under it that
// keep its setting) ask of it. values: {header: value} (askedHintValues in
// lib/profile.js); scope: more of the condition (a tab); excluded: names
// under the host whose requests follow another setting.
export function originHintRules({ origin, host, hints }, values, { priority, nextId, scope = {}, excluded = [] }) {
  const action = {
    type: 'modifyHeaders',
    requestHeaders: hints.map((header) => ({ header, operation: 'set', value: values[header] })),
  };
  const urlFilter = `|${origin}/`;
  const requests = { urlFilter, ...scope, initiatorDomains: [host], excludedResourceTypes: ['main_frame'] };
  if (excluded.length) requests.excludedInitiatorDomains = excluded;
  return [
    { id: nextId(), priority, action, condition: { urlFilter, ...scope, resourceTypes: ['main_frame'] } },
    { id: nextId(), priority, action, condition: requests },
  ];
}

// The rules for the origins that asked, under the settings in force
// (checked by planRules): each origin gets the values of the setting on its
// host, none where that is the browser's own (its own hints go out, as
// everywhere there) or a browser without client hints (they stay removed).
// valuesFor(userAgent): askedHintValues for it, or null. Returns groups
// [{hints: origin, rules}], most recently asked first, at most `room` rules.
export function hintGroups(settings, origins, { valuesFor, nextId, room = Infinity }) {
  const groups = [];
  const { settingOn, entriesUnder } = siteLookup(settings, origins.map((entry) => entry.host));
  let left = room;
  for (const entry of origins) {
    if (left < 2) break;
    const userAgent = settingOn(entry.host);
    const values = userAgent ? valuesFor(userAgent) : null;
    if (!values) continue;
    const excluded = entriesUnder.get(entry.host) ?? [];
    groups.push({ hints: entry.origin, rules: originHintRules(entry, values, { priority: HINT_PRIORITY, nextId, excluded }) });
    left -= 2;
  }
  return groups;
}

const ADDRESS = /^(\d{1,3}(\.\d{1,3}){3}|\[.*\])$/;

// The user agent in force on a host (the most specific entry covering it,
// as effectiveSetting in lib/settings.js decides, else the global one), and
// the entries strictly under each of `hosts`: by the names' suffixes, in
// time linear in the entries, however many origins asked.
function siteLookup(settings, hosts) {
  const byDomain = new Map();
  for (const site of settings.sites) if (!byDomain.has(site.domain)) byDomain.set(site.domain, site);
  const wanted = new Set(hosts);
  const entriesUnder = new Map();
  for (const { domain } of settings.sites) {
    if (ADDRESS.test(domain)) continue;
    for (let dot = domain.indexOf('.'); dot >= 0; dot = domain.indexOf('.', dot + 1)) {
      const parent = domain.slice(dot + 1);
      if (!wanted.has(parent)) continue;
      if (!entriesUnder.has(parent)) entriesUnder.set(parent, []);
      entriesUnder.get(parent).push(domain);
    }
  }
  const settingOn = (host) => {
    if (byDomain.has(host)) return byDomain.get(host).userAgent;
    if (!ADDRESS.test(host)) {
      for (let dot = host.indexOf('.'); dot >= 0; dot = host.indexOf('.', dot + 1)) {
        const site = byDomain.get(host.slice(dot + 1));
        if (site) return site.userAgent;
      }
    }
    return settings.userAgent;
  };
  return { settingOn, entriesUnder };
}

// The origins that asked, as the extension keeps them: store {load, save}
// (the extension's local storage, as the browser keeps its own list across
// restarts); tabs: the browser's tabs API (to tell private windows);
// onChange: called once the rules should change.
export function askedHints({ store, tabs = null, onChange = () => {}, now = () => Date.now() }) {
  let table = null;
  let loading = null;
  let chain = Promise.resolve();

  const load = () => {
    loading ??= (async () => {
      const kept = await store.load().catch(() => ({}));
      table = {};
      for (const { origin, hints } of hintOrigins(kept)) table[origin] = { hints, at: Number(kept[origin].at) || 0 };
    })();
    return loading;
  };

  async function isPrivate(details) {
    if (typeof details.incognito === 'boolean') return details.incognito;
    if (!tabs || details.tabId < 0) return false;
    try {
      return (await tabs.get(details.tabId))?.incognito === true;
    } catch {
      return false;
    }
  }

  return {
    // webRequest.onHeadersReceived of a top-level document.
    responded(details) {
      if (details.type !== 'main_frame') return chain;
      const origin = hintOrigin(details.url);
      const hints = origin ? acceptedHints(details.responseHeaders) : null;
      if (hints === null) return chain;
      const run = chain.then(async () => {
        if (await isPrivate(details)) return;
        await load();
        const next = withResponse(table, origin, hints, now());
        table = next.table;
        if (next.save) await store.save(table).catch(() => {});
        if (next.rulesChange) onChange();
      });
      chain = run.catch(() => {});
      return chain;
    },
    // The origins that asked (hintOrigins).
    async origins() {
      await load();
      return hintOrigins(table);
    },
  };
}
