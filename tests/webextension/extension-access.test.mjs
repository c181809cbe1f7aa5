// Access to the sites (lib/access.js): where the browser has not granted
// it, the extension opens its page once and the popup offers the button;
// the button asks the browser from the click itself.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  ACCESS_PAGE, ACCESS_TEXT, ALL_SITES, ASKED_KEY, askForAccessOnce, hasSiteAccess, showAccessNotice,
} from '../../webextension/lib/access.js';

// The browser's permissions as the extension sees them; `answer` is what
// the user says to a request.
function fakePermissions({ granted = false, answer = true, contains } = {}) {
  const listeners = { added: [], removed: [] };
  const permissions = {
    granted,
    requests: [],
    contains: contains ?? (async (asked) => {
      assert.deepEqual(asked, ALL_SITES);
      return permissions.granted;
    }),
    request(asked) {
      permissions.requests.push(asked);
      if (answer instanceof Error) return Promise.reject(answer);
      if (answer) permissions.granted = true;
      return Promise.resolve(answer);
    },
    onAdded: { addListener: (f) => listeners.added.push(f) },
    onRemoved: { addListener: (f) => listeners.removed.push(f) },
    // The user changes it elsewhere (the browser's own settings).
    set(on) {
      permissions.granted = on;
      for (const f of on ? listeners.added : listeners.removed) f({ origins: ALL_SITES.origins });
    },
  };
  return permissions;
}

function fakeBrowser(permissions, stored = {}) {
  const local = { ...stored };
  const opened = [];
  return {
    permissions,
    local,
    opened,
    storage: { local: { get: async (key) => (key in local ? { [key]: local[key] } : {}), set: async (items) => Object.assign(local, items) } },
    tabs: { create: async ({ url }) => opened.push(url) },
    runtime: { getURL: (file) => `chrome-extension://id/${file}` },
  };
}

test('the access page opens once, and only where access is missing', async () => {
  const cases = [
    { what: 'access granted', granted: true, asked: false, opens: false },
    { what: 'access missing, never asked', granted: false, asked: false, opens: true },
    { what: 'access missing, asked before', granted: false, asked: true, opens: false },
    { what: 'a browser that cannot say', contains: async () => { throw new Error('unsupported'); }, opens: false },
  ];
  for (const { what, granted, asked, contains, opens } of cases) {
    const browser = fakeBrowser(fakePermissions({ granted, contains }), asked ? { [ASKED_KEY]: true } : {});
    assert.equal(await askForAccessOnce(browser), opens, what);
    assert.deepEqual(browser.opened, opens ? [`chrome-extension://id/${ACCESS_PAGE}`] : [], what);
    if (opens) {
      assert.equal(browser.local[ASKED_KEY], true, `${what}: remembered`);
      assert.equal(await askForAccessOnce(browser), false, `${what}: not again at the next start`);
      assert.equal(browser.opened.length, 1, what);
    }
  }
  assert.equal(await hasSiteAccess(fakePermissions({ contains: async () => undefined })), true,
    'no answer is no reason to ask');
});

function fakeNotice() {
  const element = () => ({ hidden: false, textContent: '' });
  const clicks = [];
  const button = { ...element(), addEventListener: (type, f) => type === 'click' && clicks.push(f) };
  return { notice: element(), text: element(), button, click: () => clicks.forEach((f) => f()) };
}
const settle = () => new Promise((resolve) => setImmediate(resolve));

test('the notice asks from the click and shows what the user chose', async () => {
  // The popup: hidden where access is granted.
  let parts = fakeNotice();
  await showAccessNotice({ permissions: fakePermissions({ granted: true }), ...parts });
  assert.equal(parts.notice.hidden, true);

  for (const { what, answer, shows, button } of [
    { what: 'allowed', answer: true, shows: null, button: true },
    { what: 'refused', answer: false, shows: ACCESS_TEXT.refused, button: false },
    { what: 'the request failed', answer: new Error('no user input'), shows: ACCESS_TEXT.refused, button: false },
  ]) {
    parts = fakeNotice();
    const permissions = fakePermissions({ answer });
    await showAccessNotice({ permissions, ...parts });
    assert.equal(parts.notice.hidden, false, what);
    assert.equal(parts.text.textContent, ACCESS_TEXT.missing, what);
    assert.equal(parts.button.textContent, ACCESS_TEXT.allow);
    parts.click();
    // Browsers take a request only from user input: it goes out within the
    // click, before anything waits.
    assert.deepEqual(permissions.requests, [ALL_SITES], `${what}: asked from the click`);
    await settle();
    assert.equal(parts.notice.hidden, shows === null, what);
    if (shows) assert.equal(parts.text.textContent, shows, what);
    assert.equal(parts.button.hidden, button, what);
  }

  // Granted or taken back elsewhere: the notice follows.
  parts = fakeNotice();
  const permissions = fakePermissions();
  await showAccessNotice({ permissions, ...parts });
  permissions.set(true);
  await settle();
  assert.equal(parts.notice.hidden, true, 'granted in the browser\'s settings');
  permissions.set(false);
  await settle();
  assert.equal(parts.notice.hidden, false, 'taken back');
});

test('the access page says when access is granted', async () => {
  const parts = fakeNotice();
  const permissions = fakePermissions();
  await showAccessNotice({ permissions, ...parts, always: true });
  parts.click();
  await settle();
  assert.equal(parts.notice.hidden, false, 'the page stays');
  assert.equal(parts.text.textContent, ACCESS_TEXT.granted);
  assert.equal(parts.button.hidden, true, 'nothing left to click');
});
