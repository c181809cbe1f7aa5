// Runs in the extension's isolated world of every frame at document_start.
// Documents normally bring their navigator values in a header (see
// content/page.js). Those that do not (made by a site's service worker,
// or, in Firefox, pages outside secure contexts, where Server-Timing is
// hidden) get them from here: read from the extension's storage, so a
// moment later than the page's first scripts, but still applied.
(() => {
  'use strict';
  const api = globalThis.browser ?? globalThis.chrome;

  function hasHeaderConfig(win) {
    try {
      const navigation = win.performance.getEntriesByType('navigation')[0];
      return !!navigation && navigation.serverTiming.some((t) => t.name === 'vesmara');
    } catch {
      return false;
    }
  }

  // The same search as the page script: this frame, then its same-origin
  // parents and opener.
  function configArrived() {
    let win = window;
    for (let depth = 0; depth < 32; depth++) {
      if (hasHeaderConfig(win)) return true;
      let next = null;
      try {
        next = win.parent !== win ? win.parent : win.opener;
        void next.location.href; // throws for another origin
      } catch {
        return false;
      }
      if (!next || next === win) return false;
      win = next;
    }
    return false;
  }

  function hostOf(win) {
    for (let depth = 0; depth < 32 && win; depth++) {
      try {
        if (/^https?:$/.test(win.location.protocol)) return win.location.hostname;
        win = win.parent !== win ? win.parent : win.opener;
      } catch {
        return '';
      }
    }
    return '';
  }

  const IPV4 = /^\d{1,3}(\.\d{1,3}){3}$/;
  const covers = (domain, host) => host === domain ||
    (!IPV4.test(host) && !host.startsWith('[') && host.endsWith(`.${domain}`));

  if (configArrived()) return;
  const host = hostOf(window).toLowerCase().replace(/\.+$/, '');
  if (!host) return;
  api.storage.local.get('pageConfigs').then(({ pageConfigs }) => {
    if (!pageConfigs) return;
    const site = pageConfigs.sites.find((entry) => covers(entry.domain, host));
    const chosen = site ? site.config : pageConfigs.global;
    const screen = (site ? site.viewport : pageConfigs.globalViewport) ?? '';
    // Each configuration is kept once and named by its index (an older
    // extension kept them whole, per site).
    const config = typeof chosen === 'number' ? pageConfigs.configs?.[chosen] : chosen;
    if (!config) return;
    // Workers stay as they are: without the header nothing tells whether the
    // page's policy would let our prelude start.
    document.dispatchEvent(new CustomEvent('vesmara-config', { detail: JSON.stringify({ config, workers: false, screen }) }));
  }, () => {});
})();
