// The settings as the native host reports them ("getSettings"), checked and
// read into one plain object, and the rule that picks the entry for a host
// name.

export const VIEWPORTS = ['Desktop', 'Tablet', 'Mobile'];

// What the user typed as a site's domain, reduced to a host name: no scheme,
// user, port, path, query or fragment, no "*." or "." in front, no trailing
// dot, lower case, international names in their ASCII form. '' when nothing
// usable is left, and for a name with an empty label ("a..com") or one that
// lost a wildcard or dots in front (typed, escaped, or another script's full
// stop such as "\u3002") and is left with a single label: "*.com" or ".com"
// would otherwise cover a whole top-level domain. (The app's
// Settings/SiteMatch.cpp is the same rule.)
export function normaliseDomain(text) {
  let host = String(text ?? '').trim().toLowerCase();
  // Already a plain host name, as nearly every stored domain is: labels of
  // letters, digits and inner hyphens, none of them in ASCII form ("xn--"),
  // the last not a number (which would make it an address).
  if (/^[a-z0-9_](?:[a-z0-9_-]*[a-z0-9_])?(?:\.[a-z0-9_](?:[a-z0-9_-]*[a-z0-9_])?)*$/.test(host) &&
      !/(^|\.)xn--/.test(host) && !/(^|\.)(\d+|0x[0-9a-f]*)$/.test(host)) return host;
  const scheme = host.indexOf('://');
  if (scheme >= 0) host = host.slice(scheme + 3);
  host = host.split(/[/?#\\]/, 1)[0];
  host = host.slice(host.lastIndexOf('@') + 1);
  const front = /^(\*\.|\.)+/.exec(host);
  if (front) host = host.slice(front[0].length);
  if (host.startsWith('[')) {
    const end = host.indexOf(']');
    host = end > 0 ? host.slice(0, end + 1) : '';
  } else {
    host = host.replace(/:\d*$/, '');
  }
  host = host.replace(/\.+$/, '');
  if (!host) return '';
  let name;
  try {
    name = new URL(`http://${host}/`).hostname;
  } catch {
    return '';
  }
  // Dots the address parser found in front go as typed ones do.
  const dots = /^\.+/.exec(name);
  if (dots) name = name.slice(dots[0].length);
  name = name.replace(/\.+$/, '');
  if (!name || name.includes('..')) return '';
  if ((front || dots) && !name.includes('.') && !name.startsWith('[')) return '';
  return name;
}

// A viewport text as stored: one of VIEWPORTS, '' for none, and anything
// else is not a viewport at all (undefined).
function viewportValue(value) {
  if (value === undefined || value === null || value === '') return '';
  return VIEWPORTS.includes(value) ? value : undefined;
}

// Why a user agent cannot go out as the one line of a request header, or ''
// when it can: no line breaks, no other control characters, nothing that is
// not a whole character.
export function userAgentProblem(userAgent) {
  for (const char of String(userAgent)) {
    const code = char.codePointAt(0);
    if (code === 0x0a || code === 0x0d || code === 0x85 || code === 0x2028 || code === 0x2029)
      return 'its user agent has a line break';
    if (code < 0x20 || (code >= 0x7f && code <= 0x9f))
      return `its user agent has a control character (U+${code.toString(16).toUpperCase().padStart(4, '0')})`;
    if (code >= 0xd800 && code <= 0xdfff) return 'its user agent has a broken character (half of a surrogate pair)';
  }
  return '';
}

// Host names the browser's rules can name: letters, digits, dots, hyphens
// and underscores (international names in their ASCII form), or an IPv6
// address in brackets.
function usableInRules(domain) {
  return /^[a-z0-9._-]+$/.test(domain) || /^\[[0-9a-f:.]+\]$/.test(domain);
}

// Why a setting cannot apply ('' when it can), for the global setting
// (domain === null) or a site entry; problemOf judges the user agent.
function settingProblem({ domain, userAgent, viewport }, problemOf = userAgentProblem) {
  if (domain !== null && !usableInRules(domain)) return 'its domain does not give a host name';
  const problem = problemOf(userAgent);
  if (problem) return problem;
  if (viewportValue(viewport) === undefined)
    return `its viewport “${viewport}” is not one of ${VIEWPORTS.join(', ')}`;
  return '';
}

// A stored list's elements: {list}, or {list: null, problem: why} for text
// that is no JSON list (nothing stored is an empty list).
function storedList(text) {
  if (typeof text !== 'string' || text === '') return { list: [], problem: '' };
  try {
    const list = JSON.parse(text);
    return Array.isArray(list) ? { list, problem: '' } : { list: null, problem: 'it is not a list' };
  } catch (error) {
    return { list: null, problem: `it is not JSON (${error.message})` };
  }
}

// The per-site list in its JSON form: an array of {"domain", "userAgent",
// "viewport"?, "own"?}; "own": true is an entry that leaves its site as the
// browser is, stored with an empty user agent so that versions that know no
// "own" read it as the browser's own user agent there. As in the app, an element of another form makes the whole
// list unreadable: {list: [], problem: why}. Values are not judged here
// (see checkedSettings), so that a list saved back keeps them as they were.
function readSiteList(text) {
  const { list, problem } = storedList(text);
  if (!list) return { list: [], problem };
  const sites = [];
  for (const [index, item] of list.entries()) {
    const viewport = item?.viewport ?? '';
    const own = item?.own ?? false;
    if (!item || typeof item !== 'object' || Array.isArray(item) || typeof item.domain !== 'string' ||
        typeof item.userAgent !== 'string' || typeof viewport !== 'string' || typeof own !== 'boolean')
      return { list: [], problem: `entry ${index + 1} is not a domain with a user agent` };
    // "The browser's own": no user agent and no viewport, whatever else the
    // entry holds.
    if (own) sites.push({ domain: item.domain, userAgent: '', viewport: '', own: true });
    else sites.push({ domain: item.domain, userAgent: item.userAgent, viewport: viewportValue(viewport) ?? viewport });
  }
  return { list: sites, problem: '' };
}

const BEYOND_LIMIT = Object.freeze({ effect: 'beyondLimit' });

// What each entry of the per-site list (as parseSiteSettings reads it) does
// in the browser, in the list's order, each as {effect, domain, reason}:
// 'applies' (domain: the host it names), 'matchesNoSite' (its domain gives
// no host name), 'userAgentNotOneLine' (problemOf judged its user agent;
// the reason says why), 'viewportUnknown', 'sameSiteAsEarlier' (an earlier
// entry that applies names the same host), or 'beyondLimit' for those past
// the first maxSites. An entry left out takes no site: the next one for it
// applies. The app's Settings/SiteList.cpp (siteEntryEffects) decides the
// same on the same table of cases (tests/data/settings/site-list.json).
export function siteEntryEffects(list, { maxSites = Infinity, problemOf = userAgentProblem } = {}) {
  const claimed = new Set();
  return list.map((site, index) => {
    if (index >= maxSites) return BEYOND_LIMIT;
    const domain = normaliseDomain(site.domain);
    if (!usableInRules(domain)) return { effect: 'matchesNoSite', domain, reason: 'its domain does not give a host name' };
    const problem = problemOf(site.userAgent);
    if (problem) return { effect: 'userAgentNotOneLine', domain, reason: problem };
    if (viewportValue(site.viewport) === undefined) {
      const reason = `its viewport “${site.viewport}” is not one of ${VIEWPORTS.join(', ')}`;
      return { effect: 'viewportUnknown', domain, reason };
    }
    if (claimed.has(domain)) return { effect: 'sameSiteAsEarlier', domain, reason: 'an earlier entry has the same domain' };
    claimed.add(domain);
    return { effect: 'applies', domain };
  });
}

// The list's entries, or [] when it does not read.
export function parseSiteSettings(text) {
  return readSiteList(text).list;
}

// The list back in its JSON form, written the way the app writes it:
// compact, a "viewport" member only when there is one, every slash escaped.
export function serialiseSiteSettings(sites) {
  const list = sites.map(({ domain, userAgent, viewport, own }) => {
    if (own) return { domain, own: true, userAgent: '' };
    return viewport ? { domain, userAgent, viewport } : { domain, userAgent };
  });
  return JSON.stringify(list).replace(/\//g, '\\/');
}

// The "message" of a "getSettings" reply, checked, as
//   settings: one object
//     userAgent, globalViewport: the global setting ('' when none),
//     sites: [{domain (normalised), userAgent, viewport}], most specific
//            domain first,
//     siteList: the list exactly as stored (for saving it back changed),
//     autoRefresh: Boolean;
//   problems: the settings left out, each {domain, reason} (domain null for
//     the global setting), {list: true, reason} for a list that does not
//     read, {beyond: maxSites, total, first} for the entries past
//     options.maxSites (first: the first of them), or {leftOut: name,
//     reason} for a value the host left out of its reply ("leftOut").
// A setting is left out whole when its domain gives no host name, its user
// agent is not one line of text or its viewport is none of VIEWPORTS, and a
// site entry when an earlier one has the same domain (siteEntryEffects).
// Every other setting stays.
export function checkedSettings(message, { maxSites = Infinity } = {}) {
  const m = message && typeof message === 'object' ? message : {};
  const problems = [];
  // What the host could not send (a value too large for any reply): that
  // value alone is missing, and said so.
  if (m.leftOut && typeof m.leftOut === 'object')
    for (const [name, reason] of Object.entries(m.leftOut)) problems.push({ leftOut: name, reason: String(reason) });
  const { list: siteList, problem: listProblem } = readSiteList(m.siteSettings);
  if (listProblem) problems.push({ list: true, reason: listProblem });
  const sites = [];
  // Lists repeat a few user agents many times: each is judged once.
  const judged = new Map();
  const problemOf = (userAgent) => {
    if (!judged.has(userAgent)) judged.set(userAgent, userAgentProblem(userAgent));
    return judged.get(userAgent);
  };
  for (const [index, { effect, domain, reason }] of siteEntryEffects(siteList, { maxSites, problemOf }).entries()) {
    const site = siteList[index];
    if (effect === 'beyondLimit') {
      problems.push({ beyond: maxSites, total: siteList.length, first: normaliseDomain(site.domain) || `“${site.domain}”` });
      break;
    }
    if (effect !== 'applies') {
      problems.push({ domain: usableInRules(domain) ? domain : `“${site.domain}”`, reason });
      continue;
    }
    sites.push(site.own ? { domain, userAgent: '', viewport: '', own: true }
      : { domain, userAgent: site.userAgent, viewport: viewportValue(site.viewport) });
  }
  // Most labels first (each counted once), in list order among equals.
  const depths = new Map(sites.map((site) => [site, labels(site.domain)]));
  sites.sort((a, b) => depths.get(b) - depths.get(a));
  let userAgent = typeof m.userAgent === 'string' ? m.userAgent : '';
  let globalViewport = typeof m.globalViewport === 'string' ? m.globalViewport : '';
  const globalProblem = settingProblem({ domain: null, userAgent, viewport: globalViewport });
  if (globalProblem) {
    problems.push({ domain: null, reason: globalProblem });
    userAgent = '';
    globalViewport = '';
  }
  const { list: containerList, problem: containerProblemText } = readContainerList(m.containerSettings);
  if (containerProblemText) problems.push({ containerList: true, reason: containerProblemText });
  const containers = [];
  for (const [index, { effect, reason }] of containerEntryEffects(containerList).entries()) {
    const entry = containerList[index];
    if (effect === 'applies') containers.push({ ...entry, name: containerNameKey(entry.name) });
    else if (effect !== 'sameNameAsEarlier') problems.push({ container: containerNameKey(entry.name), reason });
  }
  return {
    settings: {
      userAgent, globalViewport, sites, siteList, containers, containerList, autoRefresh: m.autoRefreshEnabled === 'true',
    },
    problems,
  };
}

// ---------------------------------------------------------------- containers

// The per-container list (Firefox's containers), by the same rules as the
// app's Settings/ContainerList.h, tested on the same table
// (tests/data/settings/container-list.json): a JSON array of {"name",
// "userAgent", "viewport"?, "own"?, "color"?}; an entry is for the
// containers of that name (spaces at either end aside, case counting).
export const MAX_CONTAINERS = 100;
export const CONTAINER_NAME_BYTES = 256;
export const CONTAINER_USER_AGENT_BYTES = 4096;
const CONTAINER_COLOR_BYTES = 32;
const NOT_ONE_LINE = /[\u0000-\u001f\u007f-\u009f\u2028\u2029]/;

const utf8Length = (text) => new TextEncoder().encode(text).length;

// The list from its stored text: {list, problem}; a member of the wrong
// type or an unknown viewport makes the whole list unreadable.
export function readContainerList(text) {
  const { list, problem } = storedList(text);
  if (!list) return { list: [], problem };
  const containers = [];
  for (const [index, item] of list.entries()) {
    const viewport = item?.viewport ?? '';
    const own = item?.own ?? false;
    const color = item?.color ?? '';
    if (!item || typeof item !== 'object' || Array.isArray(item) || typeof item.name !== 'string' ||
        typeof item.userAgent !== 'string' || typeof viewport !== 'string' || viewportValue(viewport) === undefined ||
        typeof own !== 'boolean' || typeof color !== 'string')
      return { list: [], problem: `entry ${index + 1} is not a container with a user agent` };
    containers.push(own ? { name: item.name, userAgent: '', viewport: '', own: true, color }
      : { name: item.name, userAgent: item.userAgent, viewport, own: false, color });
  }
  return { list: containers, problem: '' };
}

// The list in its stored form, written as the app writes it.
export function serialiseContainerSettings(containers) {
  const list = containers.map(({ name, userAgent, viewport, own, color }) => {
    const entry = {};
    if (color) entry.color = color;
    entry.name = name;
    if (own) entry.own = true;
    entry.userAgent = own ? '' : userAgent;
    if (!own && viewport) entry.viewport = viewport;
    return entry;
  });
  return JSON.stringify(list).replace(/\//g, '\\/');
}

export function containerNameKey(name) {
  return String(name ?? '').replace(/^ +| +$/g, '');
}

// What keeps an entry from being stored: '' for nothing, else one of the
// names the table uses.
export function containerProblem({ name, userAgent, own, color }) {
  const key = containerNameKey(name);
  if (!key) return 'emptyName';
  if (NOT_ONE_LINE.test(name)) return 'nameNotOneLine';
  if (utf8Length(key) > CONTAINER_NAME_BYTES) return 'nameTooLong';
  if (!own) {
    if (NOT_ONE_LINE.test(userAgent)) return 'userAgentNotOneLine';
    if (utf8Length(userAgent) > CONTAINER_USER_AGENT_BYTES) return 'userAgentTooLong';
  }
  if (!/^[a-z]*$/.test(color ?? '') || (color ?? '').length > CONTAINER_COLOR_BYTES) return 'colorUnknown';
  return '';
}

const CONTAINER_PROBLEMS = {
  emptyName: 'the container has no name',
  nameNotOneLine: 'the container\'s name holds a control character',
  nameTooLong: `the container's name is longer than ${CONTAINER_NAME_BYTES} bytes`,
  userAgentNotOneLine: 'its user agent holds a control character',
  userAgentTooLong: `its user agent is longer than ${CONTAINER_USER_AGENT_BYTES} bytes`,
  colorUnknown: 'its colour is not a colour\'s name',
};

// What each entry does, in the list's order, each {effect, reason}:
// 'applies', 'notStorable', 'sameNameAsEarlier' or 'beyondLimit'.
export function containerEntryEffects(list) {
  const claimed = new Set();
  return list.map((entry, index) => {
    if (index >= MAX_CONTAINERS) return { effect: 'beyondLimit', reason: `the list may hold ${MAX_CONTAINERS} containers` };
    const problem = containerProblem(entry);
    if (problem) return { effect: 'notStorable', reason: CONTAINER_PROBLEMS[problem] };
    const key = containerNameKey(entry.name);
    if (claimed.has(key)) return { effect: 'sameNameAsEarlier', reason: 'an earlier entry is for the same container' };
    claimed.add(key);
    return { effect: 'applies', reason: '' };
  });
}

// The entry of settings.containers (those that apply) for a container's
// name, or null.
export function containerEntryFor(containers, name) {
  const key = containerNameKey(name);
  if (!key) return null;
  return (containers ?? []).find((entry) => entry.name === key) ?? null;
}

// The settings of a "getSettings" message, without what does not apply
// (see checkedSettings).
export function readSettings(message) {
  return checkedSettings(message).settings;
}

// The settings without some of them: domains of site entries, and null for
// the global setting.
export function withoutSettings(settings, domains) {
  const left = new Set(domains);
  const global = left.has(null);
  return {
    ...settings,
    userAgent: global ? '' : settings.userAgent,
    globalViewport: global ? '' : settings.globalViewport,
    sites: settings.sites.filter((site) => !left.has(site.domain)),
  };
}

// A problem of checkedSettings (or one the browser had) in words.
const LEFT_OUT = {
  userAgent: ['The user agent for all sites', 'sites without a setting of their own get the browser’s own user agent'],
  globalViewport: ['The layout for all sites', 'sites without a setting of their own keep the browser’s own layout'],
  siteSettings: ['The per-site list', 'no per-site setting applies'],
  containerSettings: ['The per-container list', 'no container has a setting of its own'],
};

export function describeProblem(problem) {
  const count = (n) => n.toLocaleString('en-US');
  if (problem.leftOut) {
    const [what, then] = LEFT_OUT[problem.leftOut] ?? [`The setting “${problem.leftOut}”`, 'it does not apply'];
    return `${what} did not come from Vesmara (${problem.reason}): ${then}.`;
  }
  if (problem.list) return `The per-site list could not be read (${problem.reason}): no per-site setting applies.`;
  if (problem.containerList)
    return `The per-container list could not be read (${problem.reason}): no container has a setting of its own.`;
  if (problem.container !== undefined) return `The setting for the container “${problem.container}” was skipped: ${problem.reason}.`;
  if (problem.beyond) {
    const over = problem.total - problem.beyond;
    return `The per-site list has ${count(problem.total)} entries, more than the ${count(problem.beyond)} the extension ` +
      `takes: ${over === 1 ? `the last one, ${problem.first}, was` : `the ${count(over)} from ${problem.first} on were`} skipped.`;
  }
  return `The setting for ${problem.domain ?? 'all sites'} was skipped: ${problem.reason}.`;
}

function labels(domain) {
  let count = 1;
  for (let at = domain.indexOf('.'); at >= 0; at = domain.indexOf('.', at + 1)) count++;
  return count;
}

const IPV4 = /^\d{1,3}(\.\d{1,3}){3}$/;

// Whether a site entry's domain covers a host name: the domain itself and
// every name under it. Addresses match only themselves.
export function domainCovers(domain, hostname) {
  if (hostname === domain) return true;
  if (IPV4.test(hostname) || hostname.startsWith('[')) return false;
  return hostname.endsWith(`.${domain}`);
}

// The setting in force on a host name: the most specific site entry that
// covers it, else the global one. A site entry decides both values; an empty
// user agent there means "the browser's own" on that site (own: true for an
// entry that says so).
export function effectiveSetting(settings, hostname) {
  const host = normaliseDomain(hostname);
  if (host) {
    for (const site of settings.sites) {
      if (domainCovers(site.domain, host))
        return { userAgent: site.userAgent, viewport: site.viewport, domain: site.domain, own: site.own === true };
    }
  }
  return { userAgent: settings.userAgent, viewport: settings.globalViewport, domain: null, own: false };
}

// Which setting a document gets, in the one order of precedence the app's
// Settings/SettingOrder.h writes down (tested on the same table,
// tests/data/settings/setting-order.json): the tab's own setting (tab:
// {userAgent, viewport}, or null), for every document of the tab whatever
// the site; then the most specific site entry, "the browser's own" ones
// included; then the entry of the tab's container (container: the name of
// the tab's container, or null), its own ones included; then the global
// setting. As effectiveSetting, with source 'tab', 'site', 'container' or
// 'global' (and container: the entry's name, for 'container').
export function settingInForce(settings, hostname, tab = null, container = null) {
  if (tab) return { source: 'tab', userAgent: tab.userAgent ?? '', viewport: tab.viewport ?? '', domain: null, own: false };
  const applied = effectiveSetting(settings, hostname);
  if (!applied.domain && container !== null) {
    const entry = containerEntryFor(settings.containers, container);
    if (entry) {
      return {
        source: 'container', container: entry.name, domain: null, own: entry.own === true,
        userAgent: entry.own ? '' : entry.userAgent, viewport: entry.own ? '' : entry.viewport,
      };
    }
  }
  return { source: applied.domain ? 'site' : 'global', ...applied };
}

// The host name of a page address, for http and https pages only.
export function webHostname(url) {
  try {
    const parsed = new URL(url);
    return parsed.protocol === 'http:' || parsed.protocol === 'https:' ? parsed.hostname : '';
  } catch {
    return '';
  }
}
