// The browser's header rules (declarativeNetRequest) for a set of settings.
//
// Every setting with a user agent gets two rules, so that exactly one of them
// decides each request:
//   - documents (main_frame, sub_frame) by the host they are loaded from;
//   - everything a document requests (scripts, images, fetches, workers...)
//     by the host of the document that asks (its initiator).
// A site entry covers its domain and every name under it, minus the names of
// more specific entries; the global setting covers whatever no entry covers.
// So the page, its requests and its navigator (below) always agree.
//
// The document rules also append a Server-Timing entry named "vesmara" that
// carries the navigator values for the page script: the one channel a page
// can read synchronously, before its own scripts run, on every load,
// without anything reaching the site's server.

import { LOW_ENTROPY_HINTS, navigatorProfile, requestHeaderChanges } from './profile.js';

export const CONFIG_METRIC = 'vesmara';
// Present on documents that came without a Content-Security-Policy header:
// only there may the page script start workers from a blob: prelude.
export const WORKERS_METRIC = 'vesmara-workers';

const DOCUMENTS = ['main_frame', 'sub_frame'];
// Addresses a browser treats as secure: https and wss, and loopback.
export const SECURE_ADDRESSES = ['^(https|wss)://', '^(http|ws)://(localhost|127\\.0\\.0\\.1|\\[::1\\])(:[0-9]+)?/'];

// What the page script needs, as it travels in the Server-Timing header.
export function pageConfig(userAgent) {
  return navigatorProfile(userAgent);
}

export function encodeConfig(config) {
  return `${CONFIG_METRIC};desc="${encodeURIComponent(JSON.stringify(config))}"`;
}

// Host names the browser accepts in rule conditions.
function usableInRules(domain) {
  return /^[a-z0-9._-]+$/.test(domain);
}

// options.responseHeaderConditions: the browser matches rules on response
// headers (needed only for the workers marker, which is left out otherwise).
export function buildRules(settings, options = {}) {
  const rules = [];
  let id = 1;
  const siteDomains = settings.sites.map((site) => site.domain).filter(usableInRules);

  const add = (userAgent, scope, priority) => {
    if (!userAgent) return;
    const profile = navigatorProfile(userAgent);
    const changes = requestHeaderChanges(profile);
    // Client hints a browser sends unasked go only to secure addresses
    // (loopback counts as secure), so the rules that set them match only
    // those; the others leave the hints alone, and the browser sends none.
    const hinted = profile.clientHints ? changes.filter((c) => LOW_ENTROPY_HINTS.includes(c.header)) : [];
    const requestHeaders = changes.filter((c) => !hinted.includes(c));
    const documentCondition = { resourceTypes: DOCUMENTS, ...scope.documents };
    const requestCondition = { excludedResourceTypes: DOCUMENTS, ...scope.requests };
    rules.push({
      id: id++,
      priority,
      action: {
        type: 'modifyHeaders',
        requestHeaders,
        responseHeaders: [{ header: 'server-timing', operation: 'append', value: encodeConfig(pageConfig(userAgent)) }],
      },
      condition: documentCondition,
    });
    rules.push({ id: id++, priority, action: { type: 'modifyHeaders', requestHeaders }, condition: requestCondition });
    if (!hinted.length) return;
    for (const regexFilter of SECURE_ADDRESSES) {
      for (const condition of [documentCondition, requestCondition])
        rules.push({ id: id++, priority, action: { type: 'modifyHeaders', requestHeaders: hinted }, condition: { ...condition, regexFilter } });
    }
  };

  for (const site of settings.sites) {
    if (!usableInRules(site.domain)) continue;
    const inner = siteDomains.filter((d) => d !== site.domain && d.endsWith(`.${site.domain}`));
    const documents = { requestDomains: [site.domain] };
    const requests = { initiatorDomains: [site.domain] };
    if (inner.length) {
      documents.excludedRequestDomains = inner;
      requests.excludedInitiatorDomains = inner;
    }
    add(site.userAgent, { documents, requests }, 2 + site.domain.split('.').length);
  }

  const outside = siteDomains.length ? {
    documents: { excludedRequestDomains: siteDomains },
    requests: { excludedInitiatorDomains: siteDomains },
  } : { documents: {}, requests: {} };
  add(settings.userAgent, outside, 1);

  if (rules.length && options.responseHeaderConditions) {
    rules.push({
      id: id++,
      priority: 1,
      action: {
        type: 'modifyHeaders',
        responseHeaders: [{ header: 'server-timing', operation: 'append', value: `${WORKERS_METRIC};desc="1"` }],
      },
      condition: { resourceTypes: DOCUMENTS, excludedResponseHeaders: [{ header: 'content-security-policy' }] },
    });
  }
  return rules;
}

// The page configurations for the isolated-world fallback (pages whose
// document came from a service worker or cache without our header):
// most specific site first, then the global one.
export function fallbackConfigs(settings) {
  return {
    sites: settings.sites.map((site) => ({ domain: site.domain, config: site.userAgent ? pageConfig(site.userAgent) : null })),
    global: settings.userAgent ? pageConfig(settings.userAgent) : null,
  };
}
