// The browser's own ways to Vesmara's choices, as calls to the browser: the
// context menu of the page and of the toolbar button, the keys (the
// manifests' "commands"), and the toolbar badge, tab by tab. What they offer
// and show is decided in lib/menus.js; a choice is carried out as the popup
// carries out the same one: a site's change saved to the site list as the
// host holds it (saveSiteChange), a tab's own setting through the
// background's own function for it.

import { ONE_CONNECTION, SettingsReplyError, requestSettings, saveSiteList } from './host.js';
import { checkedSettings, webHostname } from './settings.js';
import { siteListReadableIn } from '../popup/model.js';
import { BADGE_COLORS, badgeFor, commandChoice, menuChoice, menuItems, menuPlan } from './menus.js';

// A change of the site list (`change`: the settings as read, the list's new
// text out), saved against the list as the host holds it now and made again
// on it while another program changes it meanwhile: the popup's way. A list
// that does not read is left as it is.
export async function saveSiteChange(request, change) {
  let read = null;
  return saveSiteList(request, async () => {
    const reply = await requestSettings(request, ONE_CONNECTION);
    const checked = checkedSettings(reply);
    if (!siteListReadableIn(checked.problems))
      throw new SettingsReplyError('The per-site list could not be read, so it is left as it is.');
    read = checked.settings;
    return { text: typeof reply.siteSettings === 'string' ? reply.siteSettings : '' };
  }, () => change(read));
}

// The page's, a frame's and the toolbar button's menus.
const CONTEXTS = ['page', 'frame', 'action'];

// api: the browser's; settings(): the settings in force (as the background
// keeps them); presets(): the presets Vesmara publishes; tabSetting(tabId):
// the tab's own setting or null; containerOf(tab): the name of the tab's
// container or null (Firefox); saveSite(change): saves a change of the
// site list (saveSiteChange) and applies it; setTab(tabId, setting): sets or
// clears the tab's own setting. Listens from the start (the background's
// first turn, so a click or key that woke it is heard).
export function browserChoices({ api, settings, presets, tabSetting, containerOf = null, saveSite, setTab }) {
  const menus = api.menus ?? api.contextMenus;
  // The menus that can change while shown are Firefox's, which also read
  // "&" in a title as an access key's mark.
  const accessKeys = typeof menus?.refresh === 'function';
  let shown = null; // the items as the browser has them, null: not known
  let chain = Promise.resolve();

  async function stateOf(tab) {
    const tabId = tab && tab.id >= 0 ? tab.id : null;
    return {
      presets: presets() ?? [], settings: await settings(), site: webHostname(tab?.url),
      tabId, tabSetting: tabId === null ? null : await tabSetting(tabId),
      container: tab && containerOf ? await containerOf(tab) : null,
    };
  }

  async function activeTab() {
    const [tab] = await api.tabs.query({ active: true, lastFocusedWindow: true });
    return tab ?? null;
  }

  const create = (item) => new Promise((resolve, reject) => {
    const props = { id: item.id, type: item.type, contexts: CONTEXTS };
    if (item.parentId) props.parentId = item.parentId;
    if (item.type !== 'separator') Object.assign(props, { title: item.title, enabled: item.enabled });
    if (item.type === 'checkbox') props.checked = item.checked;
    menus.create(props, () => {
      const error = api.runtime.lastError;
      if (error) reject(new Error(error.message));
      else resolve();
    });
  });

  async function show(tab) {
    const items = menuItems(await stateOf(tab ?? await activeTab()), { accessKeys });
    const plan = menuPlan(shown, items);
    shown = null;
    if (plan.rebuild) {
      await menus.removeAll();
      for (const item of items) await create(item);
    } else {
      for (const { id, changes } of plan.updates) await menus.update(id, changes);
    }
    shown = items;
  }

  // The menus as they are for `tab` (the active one when null), one change
  // at a time; one the browser refused is made whole the next time.
  function refresh(tab = null) {
    if (!menus) return Promise.resolve();
    const run = chain.then(() => show(tab));
    chain = run.catch(() => {});
    return chain;
  }

  async function showBadge(tab) {
    if (!api.action || !tab || !(tab.id >= 0)) return;
    const badge = badgeFor(await stateOf(tab));
    await api.action.setBadgeText({ tabId: tab.id, text: badge.text });
    if (badge.color) await api.action.setBadgeBackgroundColor({ tabId: tab.id, color: badge.color });
    await api.action.setTitle({ tabId: tab.id, title: badge.title });
  }

  // A choice that was not made: said on the tab's badge until the tab's
  // badge is next set.
  async function showFailure(tab, error) {
    if (!api.action || !tab || !(tab.id >= 0)) return;
    await api.action.setBadgeText({ tabId: tab.id, text: '!' });
    await api.action.setBadgeBackgroundColor({ tabId: tab.id, color: BADGE_COLORS.failed });
    await api.action.setTitle({ tabId: tab.id, title: `Vesmara: the change was not made: ${error.message}` });
  }

  async function carryOut(choose, tab) {
    tab ??= await activeTab();
    const choice = choose(await stateOf(tab));
    if (!choice) return refresh();
    try {
      if (choice.kind === 'site') await saveSite(choice.change);
      else await setTab(choice.tabId, choice.setting);
      await showBadge(await api.tabs.get(tab.id));
    } catch (error) {
      await showFailure(tab, error).catch(() => {});
    }
    return refresh();
  }

  menus?.onClicked.addListener((info, tab) => {
    carryOut((state) => menuChoice(info.menuItemId, state), tab).catch(() => {});
  });
  api.commands?.onCommand.addListener((command, tab) => {
    carryOut((state) => commandChoice(command, state), tab).catch(() => {});
  });
  // Where the browser lets a shown menu change (Firefox), it is made right
  // for the tab it is shown over.
  menus?.onShown?.addListener((info, tab) => {
    refresh(tab ?? null).then(() => menus.refresh?.()).catch(() => {});
  });
  api.tabs.onActivated.addListener(() => { refresh(); });
  api.windows?.onFocusChanged?.addListener(() => { refresh(); });
  // A new page: its badge (the browser may forget a tab's badge when it
  // loads another page: Firefox does), and the menus where the tab is in front.
  api.webNavigation.onCommitted.addListener((details) => {
    if (details.frameId !== 0 || details.tabId < 0) return;
    api.tabs.get(details.tabId).then(async (tab) => {
      const now = { ...tab, url: details.url };
      await showBadge(now);
      if (tab.active) await refresh(now);
    }).catch(() => {});
  });
  refresh();

  return {
    refresh,
    showBadge,
    // The settings (or the presets) changed: every tab's badge, and the menus.
    async applied(tabs) {
      await Promise.allSettled(tabs.map(showBadge));
      await refresh();
    },
  };
}
