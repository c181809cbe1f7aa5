// The browser's header rules (declarativeNetRequest) for a set of settings.
//
// Each user agent in use gets two rules, so that exactly one rule decides
// each request:
//   - documents (main_frame, sub_frame) by the host they are loaded from;
//   - everything a document requests (scripts, images, fetches, workers...)
//     by the host of the document that asks (its initiator).
// A site entry covers its domain and every name under it, minus the names of
// more specific entries; the global setting covers whatever no entry covers.
// So the page, its requests and its navigator (below) always agree.
//
// Site entries share their rules: one pair for all entries with the same
// user agent whose domains have the same number of labels (a "group"), the
// domains listed in requestDomains / initiatorDomains, the more specific
// entries under them listed as excluded. Entries of one group never cover
// each other, and each group leaves out every entry under its own, so a host
// is matched by the group of its most specific entry alone, whatever the
// nesting (a.com, b.a.com and c.b.a.com with the same user agent for the
// first and last are two groups). Thousands of entries with a few user
// agents take a few dozen rules.
//
// The document rules also append a Server-Timing entry named "vesmara" that
// carries the navigator values for the page script: the one channel a page
// can read synchronously, before its own scripts run, on every load,
// without anything reaching the site's server. The page script hides it
// (and the markers below) from every way a page reads timings; only a
// site's service worker that asks for navigation preloads sees the header
// itself. The entries go only to documents that get values, so documents
// of sites without a setting never carry anything of ours.
//
// Requests of documents without an origin of their own (frames sandboxed
// without allow-same-origin, data: frames and workers) name an opaque
// initiator, which no initiatorDomains list matches; tabRules (below)
// gives them their tab's user agent.

import { hintGroups, originHintRules } from './hints.js';
import { LOW_ENTROPY_HINTS, askedHintValues, deviceProfile, navigatorProfile, requestHeaderChanges } from './profile.js';
import { domainCovers, effectiveSetting, withoutSettings } from './settings.js';

export const CONFIG_METRIC = 'vesmara';
// Present on documents that came without a Content-Security-Policy header:
// only there may the page script start workers from a blob: prelude.
export const WORKERS_METRIC = 'vesmara-workers';

const DOCUMENTS = ['main_frame', 'sub_frame'];
// Addresses a browser treats as secure: https and wss, and loopback.
export const SECURE_ADDRESS = '^(https|wss)://|^(http|ws)://(localhost|127\\.0\\.0\\.1|\\[::1\\])(:[0-9]+)?/';

// Present on documents laid out for a phone or a tablet, with the class:
// the page script shows such a device's screen and touch there.
export const SCREEN_METRIC = 'vesmara-screen';

// What the page script needs, as it travels in the Server-Timing header:
// the navigator values of the user agent (with the full versions known, see
// lib/versions.js) and the device it stands for.
export function pageConfig(userAgent, known = null) {
  return { ...navigatorProfile(userAgent, known), device: deviceProfile(userAgent) };
}

// The part of a viewport class the page script shows: a phone's or a
// tablet's screen; desktop and none show the browser's own.
function screenClass(viewport) {
  return viewport === 'Mobile' || viewport === 'Tablet' ? viewport : '';
}

export function encodeConfig(config) {
  return `${CONFIG_METRIC};desc="${encodeURIComponent(JSON.stringify(config))}"`;
}

// The browser's limits for an extension's dynamic rules: all of them, those
// that change headers ("unsafe", which all of ours are), and those with a
// regular expression. Browsers that do not say get the smallest values
// known.
export function ruleLimits(dnr = {}) {
  const rules = dnr.MAX_NUMBER_OF_DYNAMIC_RULES ?? dnr.MAX_NUMBER_OF_DYNAMIC_AND_SESSION_RULES ?? 5000;
  return {
    rules,
    unsafe: Math.min(rules, dnr.MAX_NUMBER_OF_UNSAFE_DYNAMIC_RULES ?? rules),
    regex: dnr.MAX_NUMBER_OF_REGEX_RULES ?? 1000,
  };
}

const IP_ADDRESS = /^(\d{1,3}(\.\d{1,3}){3}|\[.*\])$/;

function labels(domain) {
  let count = 1;
  for (let at = domain.indexOf('.'); at >= 0; at = domain.indexOf('.', at + 1)) count++;
  return count;
}

// For each entry's domain, the entries strictly under it; and the entries
// under no other one.
function nesting(sites) {
  const domains = new Set(sites.map((site) => site.domain));
  const under = new Map();
  const outermost = [];
  for (const { domain } of sites) {
    let outer = true;
    if (!IP_ADDRESS.test(domain)) {
      for (let dot = domain.indexOf('.'); dot >= 0; dot = domain.indexOf('.', dot + 1)) {
        const parent = domain.slice(dot + 1);
        if (!domains.has(parent)) continue;
        outer = false;
        if (!under.has(parent)) under.set(parent, []);
        under.get(parent).push(domain);
      }
    }
    if (outer) outermost.push(domain);
  }
  return { under, outermost };
}

// The site entries with a user agent, in groups that can share rules;
// entries of different marks in `apart` (domain -> mark) never share. Most
// specific first, then in list order.
function siteGroups(settings, apart) {
  const groups = new Map();
  for (const site of settings.sites) {
    if (!site.userAgent) continue;
    const depth = labels(site.domain);
    const key = `${depth}\n${apart.get(site.domain) ?? ''}\n${site.userAgent}`;
    if (!groups.has(key)) groups.set(key, { userAgent: site.userAgent, depth, domains: [] });
    groups.get(key).domains.push(site.domain);
  }
  return [...groups.values()];
}

// The documents laid out for a phone or a tablet, by class and domain depth,
// each {viewport, condition}: like the user agents' groups, each names its
// domains and leaves out the entries under them, so the most specific entry
// decides. Only where a user agent applies (the page script runs there).
function screenGroups(settings, under, outermost) {
  const result = [];
  const global = screenClass(settings.globalViewport);
  if (global && settings.userAgent)
    result.push({ viewport: global, condition: outermost.length ? { excludedRequestDomains: outermost } : {} });
  const byClass = new Map();
  for (const site of settings.sites) {
    const viewport = screenClass(site.viewport);
    if (!viewport || !site.userAgent) continue;
    const key = `${viewport}\n${labels(site.domain)}`;
    if (!byClass.has(key)) byClass.set(key, { viewport, domains: [] });
    byClass.get(key).domains.push(site.domain);
  }
  for (const { viewport, domains } of byClass.values()) {
    const inner = domains.flatMap((domain) => under.get(domain) ?? []);
    result.push({ viewport, condition: inner.length ? { requestDomains: domains, excludedRequestDomains: inner } : { requestDomains: domains } });
  }
  return result;
}

// How many rules a user agent's pair takes: with the client hints of a
// Chromium browser, two more (with a regular expression) for secure
// addresses.
function costOf(userAgent) {
  const hinted = navigatorProfile(userAgent).clientHints !== null;
  return { rules: hinted ? 4 : 2, regex: hinted ? 2 : 0 };
}

// The request headers of a user agent, in two parts: the client hints a
// browser sends unasked go only to secure addresses (loopback counts as
// secure), so the rules that set them (hinted) match only those; the others
// leave the hints alone, and the browser sends none.
function requestChanges(userAgent, known) {
  const profile = navigatorProfile(userAgent, known);
  const changes = requestHeaderChanges(profile);
  const hinted = profile.clientHints ? changes.filter((c) => LOW_ENTROPY_HINTS.includes(c.header)) : [];
  return { requestHeaders: changes.filter((c) => !hinted.includes(c)), hinted };
}

function headerRules(userAgent, known, scope, priority, nextId) {
  const { requestHeaders, hinted } = requestChanges(userAgent, known);
  const documentCondition = { resourceTypes: DOCUMENTS, ...scope.documents };
  const requestCondition = { excludedResourceTypes: DOCUMENTS, ...scope.requests };
  const rules = [{
    id: nextId(),
    priority,
    action: {
      type: 'modifyHeaders',
      requestHeaders,
      responseHeaders: [{ header: 'server-timing', operation: 'append', value: encodeConfig(pageConfig(userAgent, known)) }],
    },
    condition: documentCondition,
  }, {
    id: nextId(), priority, action: { type: 'modifyHeaders', requestHeaders }, condition: requestCondition,
  }];
  if (hinted.length) {
    for (const condition of [documentCondition, requestCondition])
      rules.push({ id: nextId(), priority, action: { type: 'modifyHeaders', requestHeaders: hinted }, condition: { ...condition, regexFilter: SECURE_ADDRESS } });
  }
  return rules;
}

// The rules for a set of settings, in groups that stand or fall together:
//   groups: [{domains, rules}], domains null for the global setting's
//           group; the workers marker is {marker: true, rules};
//   settings: the settings the rules carry out;
//   left: the settings that did not fit in the browser's rule limits, each
//         {domain, reason} (domain null for the global setting).
// options:
//   responseHeaderConditions: the browser matches rules on response headers
//     (needed only for the workers marker, which is left out otherwise);
//   limits: ruleLimits() to keep within. The global setting comes first,
//     then the groups with the most entries; a group that does not fit is
//     left out whole, and its hosts fall to the next entry covering them;
//   apart: a Map of domains to marks; entries of different marks never
//     share rules;
//   versions: the full browser versions known (lib/versions.js);
//   hintOrigins: the origins that asked for client hints (hintOrigins in
//     lib/hints.js), whose rules take what room the settings leave, each
//     origin a group of its own ({hints: origin, rules}).
export function planRules(settings, {
  responseHeaderConditions = false, limits = null, apart = new Map(), versions = null, hintOrigins = [],
} = {}) {
  const left = [];
  // The groups of the settings as they are at that point (made once for them).
  let grouped = null;
  const siteGroupsOf = (of) => {
    if (grouped?.settings !== of) grouped = { settings: of, groups: siteGroups(of, apart) };
    return grouped.groups;
  };
  let budget = null;
  if (limits) {
    budget = { ...limits };
    const take = ({ rules, regex }) => {
      if (rules > budget.rules || rules > budget.unsafe || regex > budget.regex) return false;
      budget.rules -= rules;
      budget.unsafe -= rules;
      budget.regex -= regex;
      return true;
    };
    if (responseHeaderConditions) take({ rules: 1, regex: 0 });
    const reason = `it does not fit in the browser's rule limits (${limits.unsafe} rules that change headers, ` +
      `${limits.regex} of them with address patterns)`;
    if (settings.userAgent && !take(costOf(settings.userAgent))) left.push({ domain: null, reason });
    const bySize = [...siteGroupsOf(settings)].sort((a, b) => b.domains.length - a.domains.length);
    for (const group of bySize) {
      if (!take(costOf(group.userAgent))) left.push(...group.domains.map((domain) => ({ domain, reason })));
    }
    if (left.length) settings = withoutSettings(settings, left.map((problem) => problem.domain));
  }

  let id = 1;
  const nextId = () => id++;
  const groups = [];
  const { under, outermost } = nesting(settings.sites);
  const screens = screenGroups(settings, under, outermost);
  if (budget && screens.length > budget.rules) screens.length = 0; // no room: the browser's own screen
  if (settings.userAgent) {
    const scope = outermost.length ? {
      documents: { excludedRequestDomains: outermost },
      requests: { excludedInitiatorDomains: outermost },
    } : { documents: {}, requests: {} };
    groups.push({ domains: null, rules: headerRules(settings.userAgent, versions, scope, 1, nextId) });
  }
  for (const group of siteGroupsOf(settings)) {
    const inner = group.domains.flatMap((domain) => under.get(domain) ?? []);
    const documents = { requestDomains: group.domains };
    const requests = { initiatorDomains: group.domains };
    if (inner.length) {
      documents.excludedRequestDomains = inner;
      requests.excludedInitiatorDomains = inner;
    }
    groups.push({ domains: group.domains, rules: headerRules(group.userAgent, versions, { documents, requests }, 2 + group.depth, nextId) });
  }
  for (const { viewport, condition } of screens) {
    groups.push({
      screen: true,
      rules: [{
        id: nextId(),
        priority: 1,
        action: { type: 'modifyHeaders', responseHeaders: [{ header: 'server-timing', operation: 'append', value: `${SCREEN_METRIC};desc="${viewport}"` }] },
        condition: { resourceTypes: DOCUMENTS, ...condition },
      }],
    });
  }
  if (groups.length && responseHeaderConditions) {
    groups.push({
      marker: true,
      rules: [{
        id: nextId(),
        priority: 1,
        action: {
          type: 'modifyHeaders',
          responseHeaders: [{ header: 'server-timing', operation: 'append', value: `${WORKERS_METRIC};desc="1"` }],
        },
        condition: { resourceTypes: DOCUMENTS, excludedResponseHeaders: [{ header: 'content-security-policy' }], ...valuedDocuments(settings) },
      }],
    });
  }
  if (hintOrigins.length) {
    // What the settings took, but for the screen classes' rules, which
    // took nothing of the budget.
    const room = budget ? Math.min(budget.rules, budget.unsafe) - screens.length : Infinity;
    const values = new Map(); // each user agent's once
    const valuesFor = (userAgent) => {
      if (!values.has(userAgent)) values.set(userAgent, askedHintValues(navigatorProfile(userAgent, versions)));
      return values.get(userAgent);
    };
    groups.push(...hintGroups(settings, hintOrigins, { valuesFor, nextId, room }));
  }
  return { groups, settings, left };
}

// The documents that get values (as a rule's condition): all but those of
// entries without a user agent where the global setting has one, else those
// of the entries with one. An entry with a user agent under one without
// (under one with) is left out too: a worker there keeps its own values,
// but no document without values is ever marked.
function valuedDocuments(settings) {
  const named = settings.sites.filter((site) => site.userAgent).map((site) => site.domain);
  const quiet = settings.sites.filter((site) => !site.userAgent).map((site) => site.domain)
    .filter((domain) => settings.userAgent || named.some((outer) => domainCovers(outer, domain)));
  const condition = settings.userAgent ? {} : { requestDomains: named };
  if (quiet.length) condition.excludedRequestDomains = quiet;
  return condition;
}

// Between the global setting's rules (priority 1) and the entries' (2 and up).
export const TAB_PRIORITY = 2;

// The rules for the requests of documents without an origin of their own,
// which the rules above leave to the global setting: per tab, its page's user
// agent (none, the browser's own, by an allow rule that sets the global one
// aside). Each leaves out the hosts of every document in the tab, whose
// requests the rules above decide, so it takes only those with an opaque
// initiator. tabs: [{tabId, host (its top document's), hosts (all its
// documents')}]. For the browser's session rules, which alone can name tabs.
export function tabRules(settings, tabs, { versions = null, firstId = 1 } = {}) {
  let id = firstId;
  const rules = [];
  for (const { tabId, host, hosts } of tabs) {
    const { userAgent } = effectiveSetting(settings, host);
    if (userAgent === settings.userAgent) continue; // as the global rule does
    const condition = { tabIds: [tabId], excludedResourceTypes: DOCUMENTS };
    const excluded = [...new Set(hosts)].filter((name) => name);
    if (excluded.length) condition.excludedInitiatorDomains = excluded;
    if (!userAgent) {
      rules.push({ id: id++, priority: TAB_PRIORITY, action: { type: 'allow' }, condition });
      continue;
    }
    const { requestHeaders, hinted } = requestChanges(userAgent, versions);
    rules.push({ id: id++, priority: TAB_PRIORITY, action: { type: 'modifyHeaders', requestHeaders }, condition });
    if (hinted.length) {
      rules.push({ id: id++, priority: TAB_PRIORITY, action: { type: 'modifyHeaders', requestHeaders: hinted },
        condition: { ...condition, regexFilter: SECURE_ADDRESS } });
    }
  }
  return rules;
}

// A tab's own setting ("This tab only") goes before every site entry and
// the global setting (lib/settings.js settingInForce): an allow rule for the
// tab sets all their rules aside, and the tab's own header rules, one
// priority above, apply to every document and request of the tab, whatever
// the site and whichever initiator (opaque ones too).
export const TAB_OWN_PRIORITY = 1000;

// The session rules for tabs with a setting of their own: tabs [{tabId,
// setting: {userAgent, viewport}, hosts (of the tab's documents)}].
// options: versions (as for planRules), responseHeaderConditions (the
// workers marker, as planRules places it), hintOrigins (as for planRules:
// a tab's own hint rules, above its header rules, for the origins that
// asked on the hosts of its documents), firstId.
export function tabOwnRules(tabs, { versions = null, responseHeaderConditions = false, hintOrigins = [], firstId = 1 } = {}) {
  let id = firstId;
  const nextId = () => id++;
  const rules = [];
  for (const { tabId, setting, hosts = [] } of tabs) {
    const tab = { tabIds: [tabId] };
    const above = TAB_OWN_PRIORITY + 1;
    rules.push(
      { id: nextId(), priority: TAB_OWN_PRIORITY, action: { type: 'allow' }, condition: { ...tab, resourceTypes: DOCUMENTS } },
      { id: nextId(), priority: TAB_OWN_PRIORITY, action: { type: 'allow' }, condition: { ...tab, excludedResourceTypes: DOCUMENTS } });
    const { userAgent } = setting;
    if (!userAgent) continue; // the browser's own, as an entry without a user agent
    rules.push(...headerRules(userAgent, versions, { documents: tab, requests: tab }, above, nextId));
    const values = askedHintValues(navigatorProfile(userAgent, versions));
    for (const entry of values ? hintOrigins.filter((origin) => hosts.includes(origin.host)) : [])
      rules.push(...originHintRules(entry, values, { priority: above + 1, nextId, scope: tab }));
    const viewport = screenClass(setting.viewport);
    if (viewport) {
      rules.push({
        id: nextId(), priority: above,
        action: { type: 'modifyHeaders', responseHeaders: [{ header: 'server-timing', operation: 'append', value: `${SCREEN_METRIC};desc="${viewport}"` }] },
        condition: { ...tab, resourceTypes: DOCUMENTS },
      });
    }
    if (responseHeaderConditions) {
      rules.push({
        id: nextId(), priority: above,
        action: { type: 'modifyHeaders', responseHeaders: [{ header: 'server-timing', operation: 'append', value: `${WORKERS_METRIC};desc="1"` }] },
        condition: { ...tab, resourceTypes: DOCUMENTS, excludedResponseHeaders: [{ header: 'content-security-policy' }] },
      });
    }
  }
  return rules;
}

// The rules alone (see planRules).
export function buildRules(settings, options = {}) {
  return planRules(settings, options).groups.flatMap((group) => group.rules);
}

// The settings in force as the extension keeps them (storage.local
// "pageConfigs"), in a form the isolated-world fallback reads too (pages
// whose document came from a service worker or cache without our header):
// most specific site first, then the global one. Each user agent's page
// values are kept once, in configs; sites and global name them by their
// index there (null for none). versions: the full browser versions known,
// as for planRules.
export function fallbackConfigs(settings, versions = null) {
  const configs = [];
  const indexes = new Map();
  const indexOf = (userAgent) => {
    if (!userAgent) return null;
    if (!indexes.has(userAgent)) {
      indexes.set(userAgent, configs.length);
      configs.push(pageConfig(userAgent, versions));
    }
    return indexes.get(userAgent);
  };
  return {
    configs,
    sites: settings.sites.map(({ domain, userAgent, viewport }) =>
      viewport ? { domain, config: indexOf(userAgent), viewport } : { domain, config: indexOf(userAgent) }),
    global: indexOf(settings.userAgent),
    globalViewport: settings.globalViewport,
    // Firefox's containers' entries, as they are (a few at most).
    containers: (settings.containers ?? []).map(({ name, userAgent, viewport, own }) => ({ name, userAgent, viewport, own })),
    autoRefresh: settings.autoRefresh,
  };
}

// The settings in force again, from what fallbackConfigs kept.
export function settingsFromConfigs(kept) {
  const configs = Array.isArray(kept?.configs) ? kept.configs : [];
  const userAgentOf = (config) => (typeof config === 'number' ? configs[config]?.userAgent : config?.userAgent) ?? '';
  return {
    userAgent: userAgentOf(kept?.global),
    globalViewport: kept?.globalViewport ?? '',
    sites: (Array.isArray(kept?.sites) ? kept.sites : [])
      .map((site) => ({ domain: site.domain, userAgent: userAgentOf(site.config), viewport: site.viewport ?? '' })),
    siteList: [],
    containers: (Array.isArray(kept?.containers) ? kept.containers : [])
      .filter((entry) => typeof entry?.name === 'string' && typeof entry.userAgent === 'string'),
    containerList: [],
    autoRefresh: kept?.autoRefresh === true,
  };
}
