// The settings as the native host reports them ("getSettings"), read into
// one plain object, and the rule that picks the entry for a host name.

export const VIEWPORTS = ['Desktop', 'Tablet', 'Mobile'];

// What the user typed as a site's domain, reduced to a host name: no scheme,
// user, port, path, query or fragment, no "*." or "." in front, no trailing
// dot, lower case, international names in their ASCII form. '' when nothing
// usable is left.
export function normaliseDomain(text) {
  let host = String(text ?? '').trim().toLowerCase();
  const scheme = host.indexOf('://');
  if (scheme >= 0) host = host.slice(scheme + 3);
  host = host.split(/[/?#\\]/, 1)[0];
  host = host.slice(host.lastIndexOf('@') + 1);
  host = host.replace(/^(\*\.|\.)+/, '');
  if (host.startsWith('[')) {
    const end = host.indexOf(']');
    host = end > 0 ? host.slice(0, end + 1) : '';
  } else {
    host = host.replace(/:\d*$/, '');
  }
  host = host.replace(/\.+$/, '');
  if (!host) return '';
  try {
    return new URL(`http://${host}/`).hostname.replace(/\.+$/, '');
  } catch {
    return '';
  }
}

// A viewport text as stored: one of VIEWPORTS, '' for none, and anything
// else is not a viewport at all (undefined).
function viewportValue(value) {
  if (value === undefined || value === null || value === '') return '';
  return VIEWPORTS.includes(value) ? value : undefined;
}

// The per-site list in its JSON form: an array of {"domain", "userAgent",
// "viewport"?}. As in the app, one bad element makes the whole list unreadable,
// and an unreadable list counts as empty.
export function parseSiteSettings(text) {
  if (typeof text !== 'string' || text === '') return [];
  let list;
  try {
    list = JSON.parse(text);
  } catch {
    return [];
  }
  if (!Array.isArray(list)) return [];
  const sites = [];
  for (const item of list) {
    if (!item || typeof item !== 'object' || Array.isArray(item)) return [];
    if (typeof item.domain !== 'string' || typeof item.userAgent !== 'string') return [];
    const viewport = viewportValue(item.viewport);
    if (viewport === undefined) return [];
    sites.push({ domain: item.domain, userAgent: item.userAgent, viewport });
  }
  return sites;
}

// The list back in its JSON form, written the way the app writes it:
// compact, a "viewport" member only when there is one, every slash escaped.
export function serialiseSiteSettings(sites) {
  const list = sites.map(({ domain, userAgent, viewport }) =>
    viewport ? { domain, userAgent, viewport } : { domain, userAgent });
  return JSON.stringify(list).replace(/\//g, '\\/');
}

// The "message" of a "getSettings" reply, as one object:
//   userAgent, globalViewport: the global setting ('' when none),
//   sites: [{domain (normalised), userAgent, viewport}], most specific
//          domain first, later duplicates and unusable domains left out,
//   siteList: the list exactly as stored (for saving it back changed),
//   autoRefresh: Boolean.
export function readSettings(message) {
  const m = message && typeof message === 'object' ? message : {};
  const siteList = parseSiteSettings(m.siteSettings);
  const seen = new Set();
  const sites = [];
  for (const site of siteList) {
    const domain = normaliseDomain(site.domain);
    if (!domain || seen.has(domain)) continue;
    seen.add(domain);
    sites.push({ domain, userAgent: site.userAgent, viewport: site.viewport });
  }
  sites.sort((a, b) => labels(b.domain) - labels(a.domain));
  return {
    userAgent: typeof m.userAgent === 'string' ? m.userAgent : '',
    globalViewport: viewportValue(m.globalViewport) ?? '',
    sites,
    siteList,
    autoRefresh: m.autoRefreshEnabled === 'true',
  };
}

function labels(domain) {
  return domain.split('.').length;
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
// user agent there means "the browser's own" on that site.
export function effectiveSetting(settings, hostname) {
  const host = normaliseDomain(hostname);
  if (host) {
    for (const site of settings.sites) {
      if (domainCovers(site.domain, host))
        return { userAgent: site.userAgent, viewport: site.viewport, domain: site.domain };
    }
  }
  return { userAgent: settings.userAgent, viewport: settings.globalViewport, domain: null };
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
