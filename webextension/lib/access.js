// Access to the sites. The header rules and the page scripts act only on
// the sites the browser lets the extension reach, and those are the
// user's to grant: Chromium grants what the manifest asks when it installs
// the extension, Firefox does so when it installs the add-on itself, but
// not where it finds the add-on laid out beside it in a profile that was
// there before. So the extension looks, and where it lacks access it asks:
// once with a page of its own (the first time it finds access missing,
// remembered in local storage, so a "no" is not asked again at every
// start) and in the popup for as long as access is missing. Both have one
// button that asks the browser for all sites.

export const ALL_SITES = Object.freeze({ origins: ['<all_urls>'] });
export const ASKED_KEY = 'siteAccessAsked';
export const ACCESS_PAGE = 'access/access.html';

export const ACCESS_TEXT = {
  missing: 'Vesmara changes no site yet: the browser lets it work only on the sites you allow.',
  allow: 'Allow on All Sites',
  granted: 'Vesmara works on all sites now. You can close this page.',
  refused: 'Not allowed, so Vesmara changes no site. Allow it here or from the Vesmara button in the toolbar whenever you like.',
};

// Whether the extension may act on every site. A browser that cannot say
// is taken at its word that the manifest's access was granted.
export async function hasSiteAccess(permissions) {
  try {
    return (await permissions.contains(ALL_SITES)) !== false;
  } catch {
    return true;
  }
}

// Opens the access page where access is missing and it has not been opened
// before. Resolves whether it opened it.
export async function askForAccessOnce({ permissions, storage, tabs, runtime }) {
  if (await hasSiteAccess(permissions)) return false;
  if ((await storage.local.get(ASKED_KEY))[ASKED_KEY]) return false;
  await storage.local.set({ [ASKED_KEY]: true });
  await tabs.create({ url: runtime.getURL(ACCESS_PAGE) });
  return true;
}

// Calls `changed(hasAccess)` whenever the user grants or takes back access.
export function watchSiteAccess(permissions, changed) {
  const look = () => hasSiteAccess(permissions).then(changed, () => {});
  permissions.onAdded?.addListener(look);
  permissions.onRemoved?.addListener(look);
}

// The notice of the popup and of the access page: `notice` is shown while
// access is missing (`always`: also once it is granted, saying so), with
// `text` and the one `button`. The browser asks the user only from the
// click itself, so the request is the first thing the click does.
// Resolves once the notice shows the state found.
export async function showAccessNotice({ permissions, notice, text, button, always = false }) {
  let refused = false;
  const render = (has) => {
    notice.hidden = has && !always;
    button.hidden = has;
    text.textContent = has ? ACCESS_TEXT.granted : refused ? ACCESS_TEXT.refused : ACCESS_TEXT.missing;
  };
  button.textContent = ACCESS_TEXT.allow;
  button.addEventListener('click', () => {
    permissions.request(ALL_SITES).then((granted) => {
      refused = !granted;
      render(granted);
    }, () => {
      refused = true;
      render(false);
    });
  });
  watchSiteAccess(permissions, render);
  render(await hasSiteAccess(permissions));
}
