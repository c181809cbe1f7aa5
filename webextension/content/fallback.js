// Runs in the extension's isolated world of every frame at document_start.
// Documents normally bring their navigator values in a header (see
// content/page.js). Those that do not get them from here, read from the
// extension's storage, so a moment later than the page's first scripts, but
// still applied: documents a site's service worker made, in Firefox pages
// outside secure contexts (where Server-Timing is hidden), and documents of
// no origin of their own, which reach no other document's values (frames
// sandboxed without allow-same-origin, data: frames): their page is the
// nearest ancestor with an origin. In a tab with a setting of its own, the
// tab's values, whatever the host; in a container with one, the container's
// where no site entry covers the host.
(() => {
  'use strict';
  const api = globalThis.browser ?? globalThis.chrome;

  // The channel to the page script: an event name made up for this
  // document, handed over before any script of the page runs (whichever of
  // the two scripts comes second completes it; see the end of page.js).
  const OFFER = 'vesmara-offer';
  const ASK = 'vesmara-ask';
  const random = new Uint32Array(4);
  crypto.getRandomValues(random);
  const channel = Array.from(random, (n) => n.toString(36)).join('');
  const offer = () => !document.dispatchEvent(new CustomEvent(OFFER, { detail: channel, cancelable: true }));
  if (!offer()) {
    const onAsk = (event) => {
      event.stopImmediatePropagation();
      if (offer()) document.removeEventListener(ASK, onAsk, true);
    };
    document.addEventListener(ASK, onAsk, true);
  }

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

  const webHost = (origin) => {
    try {
      const url = new URL(origin);
      return /^https?:$/.test(url.protocol) ? url.hostname : '';
    } catch {
      return '';
    }
  };

  // The host whose setting applies: this document's origin (which about:,
  // srcdoc and blob: documents take from their creator), else that of the
  // nearest ancestor that has one.
  function host() {
    const own = webHost(self.origin);
    if (own) return own;
    for (const origin of location.ancestorOrigins ?? []) {
      const found = webHost(origin);
      if (found) return found;
      if (origin !== 'null') return '';
    }
    return '';
  }

  const IPV4 = /^\d{1,3}(\.\d{1,3}){3}$/;
  const covers = (domain, name) => name === domain ||
    (!IPV4.test(name) && !name.startsWith('[') && name.endsWith(`.${domain}`));

  if (configArrived()) return;
  const name = host().toLowerCase().replace(/\.+$/, '');
  if (!name) return;
  const hand = (config, screen) =>
    document.dispatchEvent(new CustomEvent(channel, { detail: JSON.stringify({ config, workers: false, screen }) }));
  // A tab with a setting of its own ("This tab only") goes first: only the
  // background knows it, for the tab this document is in.
  // So does its container's (Firefox) where no site entry covers the host.
  const tabSetting = Promise.resolve(api.runtime.sendMessage({ type: 'vesmara-tab-config', host: name })).catch(() => null);
  tabSetting.then((tab) => {
    if (!tab?.own) return api.storage.local.get('pageConfigs');
    if (tab.config) hand(tab.config, tab.screen ?? '');
    return {};
  }).then(({ pageConfigs }) => {
    if (!pageConfigs) return;
    const site = pageConfigs.sites.find((entry) => covers(entry.domain, name));
    const chosen = site ? site.config : pageConfigs.global;
    const screen = (site ? site.viewport : pageConfigs.globalViewport) ?? '';
    // Each configuration is kept once and named by its index (an older
    // extension kept them whole, per site).
    const config = typeof chosen === 'number' ? pageConfigs.configs?.[chosen] : chosen;
    if (!config) return;
    // Workers stay as they are: without the header nothing tells whether the
    // page's policy would let our prelude start.
    hand(config, screen);
  }, () => {});
})();
