// Firefox's containers: which container a tab or request is in, by name,
// and what a container's own setting does to a request's and a response's
// headers. The header rules (lib/rules.js) cannot name a container, so a
// container's setting goes through webRequest, which sees each request's
// cookieStoreId, after the rules have changed its headers: for a request
// whose setting in force is its container's (lib/settings.js
// settingInForce: no tab setting, no site entry), the user agent and
// client hints are set to the container's (or put back to the browser's
// own), and a document's Server-Timing values for the page script replaced
// by the container's, so header, navigator, frames and workers agree.

import { LOW_ENTROPY_HINTS, navigatorProfile, requestHeaderChanges } from './profile.js';
import { CONFIG_METRIC, SCREEN_METRIC, SECURE_ADDRESS, WORKERS_METRIC, encodeConfig, pageConfig } from './rules.js';

// The cookie stores of no container.
const NO_CONTAINER = new Set(['firefox-default', 'firefox-private']);

// The containers' names by cookie store, read from the browser and kept up
// to date with its events. Without containers (Chromium, or Firefox with
// them switched off) every name is null.
export function containerNames(contextualIdentities) {
  let names = null;
  let reading = null;
  const read = () => {
    reading ??= (async () => {
      const found = new Map();
      try {
        for (const identity of (await contextualIdentities?.query({})) ?? [])
          found.set(identity.cookieStoreId, { name: identity.name, color: identity.color ?? '' });
      } catch {
        // containers switched off: none
      }
      names = found;
      reading = null;
    })();
    return reading;
  };
  const again = () => {
    names = null;
    read().catch(() => {});
  };
  for (const event of ['onCreated', 'onUpdated', 'onRemoved']) contextualIdentities?.[event]?.addListener(again);
  return {
    // Whether the cookie store may be a container's (false for no store,
    // the default and the private one): asked without waiting.
    mayName: (cookieStoreId) => Boolean(contextualIdentities && cookieStoreId && !NO_CONTAINER.has(cookieStoreId)),
    // The container's name for a cookie store, or null.
    async nameOf(cookieStoreId) {
      if (!contextualIdentities || !cookieStoreId || NO_CONTAINER.has(cookieStoreId)) return null;
      if (!names) await read();
      return names?.get(cookieStoreId)?.name ?? null;
    },
  };
}

// The request headers with the container's setting in force (inForce, from
// settingInForce with source 'container'), or null to leave them as they
// are. browserUserAgent: the browser's own, put back for a container of the
// browser's own (or without a user agent); url: the request's address (the
// client hints go to secure addresses only, as the header rules send them).
export function containerRequestHeaders(headers, inForce, { browserUserAgent, url = '', versions = null }) {
  if (inForce?.source !== 'container') return null;
  const hinted = new RegExp(SECURE_ADDRESS).test(url);
  let changes;
  if (inForce.userAgent) {
    const all = requestHeaderChanges(navigatorProfile(inForce.userAgent, versions));
    changes = all.filter((change) => hinted || !LOW_ENTROPY_HINTS.includes(change.header));
  } else {
    changes = [{ header: 'user-agent', operation: 'set', value: browserUserAgent },
      ...requestHeaderChanges(navigatorProfile(browserUserAgent)).filter((change) => change.header !== 'user-agent')
        .map((change) => ({ header: change.header, operation: 'remove' }))];
  }
  const changed = new Set(changes.map((change) => change.header));
  const result = headers.filter((header) => !changed.has(header.name.toLowerCase()));
  for (const change of changes) if (change.operation === 'set') result.push({ name: change.header, value: change.value });
  return result;
}

// One Server-Timing header value without our entries (those the header
// rules appended for the site or the global setting): entries are split at
// commas outside quoted strings.
export function withoutOurTimings(value) {
  const entries = [];
  let start = 0;
  let quoted = false;
  for (let i = 0; i <= value.length; i++) {
    const c = value[i];
    if (c === '\\' && quoted) i++;
    else if (c === '"') quoted = !quoted;
    else if ((c === ',' && !quoted) || i === value.length) {
      entries.push(value.slice(start, i));
      start = i + 1;
    }
  }
  const ours = new Set([CONFIG_METRIC, SCREEN_METRIC, WORKERS_METRIC]);
  return entries.filter((entry) => !ours.has(entry.split(';', 1)[0].trim().toLowerCase()))
    .map((entry) => entry.trim()).filter(Boolean).join(', ');
}

// A document's response headers with the container's values for the page
// script in place of any the header rules gave it, or null to leave them
// as they are. The workers marker goes to documents without a policy of
// their own, as for every other document with values.
export function containerResponseHeaders(headers, inForce, { versions = null } = {}) {
  if (inForce?.source !== 'container') return null;
  const result = [];
  for (const header of headers) {
    if (header.name.toLowerCase() !== 'server-timing') {
      result.push(header);
      continue;
    }
    const kept = withoutOurTimings(header.value ?? '');
    if (kept) result.push({ name: header.name, value: kept });
  }
  if (!inForce.userAgent) return result;
  const values = [encodeConfig(pageConfig(inForce.userAgent, versions))];
  if (inForce.viewport === 'Mobile' || inForce.viewport === 'Tablet') values.push(`${SCREEN_METRIC};desc="${inForce.viewport}"`);
  if (!headers.some((header) => header.name.toLowerCase() === 'content-security-policy'))
    values.push(`${WORKERS_METRIC};desc="1"`);
  result.push({ name: 'Server-Timing', value: values.join(', ') });
  return result;
}
