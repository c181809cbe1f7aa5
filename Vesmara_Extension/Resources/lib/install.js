// Putting the header rules in place (declarativeNetRequest's dynamic rules).
//
// All of them go in one change, so a page never sees half of the old rules
// and half of the new. Should the browser refuse that change, the rules go in
// group by group (halving the set each time one is refused), so that a group
// it will not take costs only its own settings: the entries of a refused
// group are then tried in halves, down to the one refused, which is left
// out, its hosts falling to the next entry covering them, and reported.

import { planRules, ruleLimits } from './rules.js';
import { withoutSettings } from './settings.js';

// Replaces the extension's rules by those of the groups. Returns the groups
// the browser refused, each {group, error}; [] when it took them all.
export async function installRules(dnr, groups) {
  const removeRuleIds = (await dnr.getDynamicRules()).map((rule) => rule.id);
  try {
    await dnr.updateDynamicRules({ removeRuleIds, addRules: groups.flatMap((group) => group.rules) });
    return [];
  } catch (error) {
    if (!groups.length) throw error;
  }
  await dnr.updateDynamicRules({ removeRuleIds });
  const refused = [];
  const place = async (list) => {
    try {
      await dnr.updateDynamicRules({ addRules: list.flatMap((group) => group.rules) });
    } catch (error) {
      if (list.length === 1) {
        refused.push({ group: list[0], error: error?.message ?? String(error) });
        return;
      }
      const half = Math.ceil(list.length / 2);
      await place(list.slice(0, half));
      await place(list.slice(half));
    }
  };
  await place(groups);
  return refused;
}

// Plans and installs the rules for the settings (see planRules), leaving out
// what does not fit or what the browser refuses.
// options.responseHeaderConditions: whether to try the workers marker;
// options.versions: the full browser versions known (lib/versions.js).
// Returns {settings (those in force), problems ({domain, reason}, as
// checkedSettings gives them), responseHeaderConditions (false once the
// browser refused the marker)}.
export async function applyRules(dnr, settings, { responseHeaderConditions = true, versions = null } = {}) {
  const limits = ruleLimits(dnr);
  const problems = [];
  const apart = new Map();
  // Each round either splits the entries of a refused group in two, or
  // leaves a refused setting out, so the rounds come to an end; a refused
  // entry among thousands is found in a few rounds, at a few rules more.
  for (let round = 1; ; round++) {
    const plan = planRules(settings, { responseHeaderConditions, limits, apart, versions });
    problems.push(...plan.left);
    settings = plan.settings;
    const refused = await installRules(dnr, plan.groups);
    // A browser that cannot match response headers: no workers marker.
    if (refused.some(({ group }) => group.marker)) responseHeaderConditions = false;
    // A refused screen class costs only the phone's screen on its pages.
    const settingsRefused = refused.filter(({ group }) => !group.marker && !group.screen);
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
