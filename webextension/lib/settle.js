// When the settings the host holds are taken into the browser, and which
// tabs reload for them.
//
// The app stores the global user agent as it is typed, and the host tells
// of every write at once: applying each would reload the open tabs once per
// key. So a change applies once the settings have been still for QUIET_MS:
// every sign of a change (a notice from the host, or the update flag found
// raised when the extension asks) starts the wait again, and when it ends
// the settings are read and applied, once. Where nothing was applied yet
// (start-up, or after the connection to the host was lost) they are read at
// once; a save the user made in the popup also applies at once (the
// background reads then without asking here, and tells `applied`).

import { settingInForce, webHostname } from './settings.js';

export const QUIET_MS = 700;

export class SettleWait {
  constructor(quietMs = QUIET_MS) {
    this.quietMs = quietMs;
    // Whether the settings in force were read on this connection.
    this.known = false;
    // When the last change not yet read was seen, or null.
    this.changedAt = null;
  }

  // A sign, seen at `now`, that the settings changed.
  changed(now) {
    this.changedAt = now;
  }

  // The settings in force are no longer known to be the host's: read them
  // at the next look.
  forget() {
    this.known = false;
  }

  // Whether to read and apply the settings at `now`.
  due(now) {
    return this.waitMs(now) === 0;
  }

  // How long from `now` until the settings are to be read: 0 for now, null
  // while nothing waits to be read.
  waitMs(now) {
    if (!this.known) return 0;
    if (this.changedAt === null) return null;
    return Math.max(0, this.changedAt + this.quietMs - now);
  }

  // When to look again: when a read is due, else after `pollMs` where the
  // host cannot tell of changes (null where it can).
  nextLookMs(now, pollMs = null) {
    return this.waitMs(now) ?? pollMs;
  }

  // The settings were read from `readAt` on (when the flag was lowered and
  // the reading began) and applied: the changes seen before that are in
  // them; one seen since may not be, and is still waited for.
  applied(readAt) {
    this.known = true;
    if (this.changedAt !== null && this.changedAt < readAt) this.changedAt = null;
  }
}

// The tabs to reload once `settings` replaced `previous` (both as
// checkedSettings gives them): with automatic refresh on, each tab showing a
// web page whose user agent or viewport changed, each once; tabs with a
// setting of their own (ownTabs, ids) keep it and are left alone.
// containers: a Map of tab ids to the name of the tab's container (Firefox),
// whose setting counts where no site entry covers the page.
export function tabsToReload(previous, settings, tabs, ownTabs = new Set(), containers = new Map()) {
  if (!settings.autoRefresh) return [];
  const ids = new Set();
  for (const tab of tabs) {
    if (typeof tab.id !== 'number' || tab.id < 0 || ownTabs.has(tab.id)) continue;
    const hostname = webHostname(tab.url);
    if (!hostname) continue;
    const container = containers.get(tab.id) ?? null;
    const before = settingInForce(previous, hostname, null, container);
    const after = settingInForce(settings, hostname, null, container);
    if (before.userAgent !== after.userAgent || before.viewport !== after.viewport) ids.add(tab.id);
  }
  return [...ids];
}
