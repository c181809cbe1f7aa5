// Putting the header rules in place (declarativeNetRequest's dynamic rules).
//
// All of them go in one change, so a page never sees half of the old rules
// and half of the new; that change replaces only the rules that differ (a
// rule already installed stays, under its id), so a change to one site of
// thousands costs the browser that site's rules. Should the browser refuse
// that change, the rules go in group by group (halving the set each time one is refused), so that a group
// it will not take costs only its own settings: the entries of a refused
// group are then tried in halves, down to the one refused, which is left
// out, its hosts falling to the next entry covering them, and reported.

import { planRules, ruleLimits } from './rules.js';
import { withoutSettings } from './settings.js';

// A rule as text without its id, its members in one order, so that a rule
// the browser holds and the same rule planned again read alike. Each rule
// object's text is made once.
const texts = new WeakMap();
function ruleText(rule) {
  let text = texts.get(rule);
  if (text === undefined) {
    const sorted = (value) => Array.isArray(value) ? value.map(sorted)
      : value && typeof value === 'object'
        ? Object.fromEntries(Object.keys(value).sort().map((key) => [key, sorted(value[key])])) : value;
    const { id: _id, ...rest } = rule;
    text = JSON.stringify(sorted(rest));
    texts.set(rule, text);
  }
  return text;
}

// The rules the browser holds, per declarativeNetRequest object: read from
// the browser once (each time the background starts), then kept as each
// change left them, since no one else changes them. A change that failed
// forgets them, and the next one reads them again.
const held = new WeakMap();

async function heldRules(dnr) {
  if (!held.has(dnr)) held.set(dnr, await dnr.getDynamicRules());
  return held.get(dnr);
}

// The groups with their rules numbered against the rules installed: a rule
// that is already there keeps its id, the others get ids no kept rule has.
// Returns {groups, removeRuleIds, addRules}: the change that turns the
// installed rules into the groups', only what differs.
export function ruleChange(installed, groups) {
  const free = new Map();
  for (const rule of installed) {
    const text = ruleText(rule);
    if (!free.has(text)) free.set(text, []);
    free.get(text).push(rule.id);
  }
  const kept = new Set();
  const addRules = [];
  const numbered = groups.map((group) => ({
    ...group,
    rules: group.rules.map((rule) => {
      const text = ruleText(rule);
      const id = free.get(text)?.shift();
      const numbered = { ...rule };
      texts.set(numbered, text);
      if (id === undefined) {
        addRules.push(numbered);
      } else {
        kept.add(id);
        numbered.id = id;
      }
      return numbered;
    }),
  }));
  let next = 1;
  for (const rule of addRules) {
    while (kept.has(next)) next++;
    rule.id = next++;
  }
  const removeRuleIds = installed.map((rule) => rule.id).filter((id) => !kept.has(id));
  return { groups: numbered, removeRuleIds, addRules };
}

// Replaces the extension's rules by those of the groups: one change that
// removes the rules no longer wanted and adds the new ones, none when the
// rules are already in place. Returns the groups the browser refused, each
// {group, error}; [] when it took them all.
export async function installRules(dnr, groups) {
  const installed = await heldRules(dnr);
  const change = ruleChange(installed, groups);
  held.delete(dnr);
  try {
    if (change.removeRuleIds.length || change.addRules.length)
      await dnr.updateDynamicRules({ removeRuleIds: change.removeRuleIds, addRules: change.addRules });
    // The browser holds the groups' rules now, under these ids.
    held.set(dnr, change.groups.flatMap((group) => group.rules));
    return [];
  } catch (error) {
    if (!groups.length) throw error;
  }
  await dnr.updateDynamicRules({ removeRuleIds: installed.map((rule) => rule.id) });
  const refused = [];
  const place = async (indices) => {
    try {
      await dnr.updateDynamicRules({ addRules: indices.flatMap((index) => change.groups[index].rules) });
    } catch (error) {
      if (indices.length === 1) {
        refused.push({ group: groups[indices[0]], error: error?.message ?? String(error) });
        return;
      }
      const half = Math.ceil(indices.length / 2);
      await place(indices.slice(0, half));
      await place(indices.slice(half));
    }
  };
  await place(groups.map((_, index) => index));
  return refused;
}

// Plans and installs the rules for the settings (see planRules), leaving out
// what does not fit or what the browser refuses.
// options.responseHeaderConditions: whether to try the workers marker;
// options.versions: the full browser versions known (lib/versions.js);
// options.hintOrigins: the origins that asked for client hints (lib/hints.js).
// Returns {settings (those in force), problems ({domain, reason}, as
// checkedSettings gives them), responseHeaderConditions (false once the
// browser refused the marker)}.
export async function applyRules(dnr, settings, { responseHeaderConditions = true, versions = null, hintOrigins = [] } = {}) {
  const limits = ruleLimits(dnr);
  const problems = [];
  const apart = new Map();
  // Each round either splits the entries of a refused group in two, or
  // leaves a refused setting out, so the rounds come to an end; a refused
  // entry among thousands is found in a few rounds, at a few rules more.
  for (let round = 1; ; round++) {
    const plan = planRules(settings, { responseHeaderConditions, limits, apart, versions, hintOrigins });
    problems.push(...plan.left);
    settings = plan.settings;
    const refused = await installRules(dnr, plan.groups);
    // A browser that cannot match response headers: no workers marker.
    if (refused.some(({ group }) => group.marker)) responseHeaderConditions = false;
    // A refused screen class costs only the phone's screen on its pages, a
    // refused origin's hints only those hints (they stay removed).
    const settingsRefused = refused.filter(({ group }) => !group.marker && !group.screen && !group.hints);
    if (!settingsRefused.length) return { settings, problems, responseHeaderConditions };

    const leftOut = [];
    for (const [index, { group, error }] of settingsRefused.entries()) {
      if (group.domains?.length > 1) {
        const half = Math.ceil(group.domains.length / 2);
        group.domains.forEach((domain, at) => apart.set(domain, `${round}.${index}.${at < half ? 'a' : 'b'}`));
      } else {
        leftOut.push({ domain: group.domains?.[0] ?? null, reason: `the browser refused its rules (${error})` });
      }
    }
    problems.push(...leftOut);
    // The others' rules still leave room for those: planned again without them.
    settings = withoutSettings(settings, leftOut.map((problem) => problem.domain));
  }
}
