// How settings reach the browser, without a browser: the site list read
// from the host in parts (lib/host.js), the header rules installed around
// whatever the browser refuses (lib/install.js), and the rules per tab
// following the tabs' documents (lib/tabs.js), against stand-ins for the
// host, for declarativeNetRequest that refuse as Chromium was seen to, and
// for the browser's tabs and frames.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { fileURLToPath } from 'node:url';
import path from 'node:path';

const resources = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../webextension');
const lib = (name) => import(path.join(resources, 'lib', name));
const { HostConnection, requestPresets, requestSettings, SettingsReplyError } = await lib('host.js');
const { applyRules } = await lib('install.js');
const { checkedSettings, describeProblem, effectiveSetting } = await lib('settings.js');

const CHROME_MAC = 'Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/144.0.0.0 Safari/537.36';

// ------------------------------------------------------------ the host

// The host's answers to getSettings and getSettingsPart for a list that
// goes in parts of `size` characters; `lists` gives the stored list at each
// question (the app may change it meanwhile).
function partedHost(lists, size = 10) {
  const asked = [];
  let question = 0;
  const request = async (message) => {
    asked.push(message);
    const list = lists[Math.min(question++, lists.length - 1)];
    const parts = list.match(new RegExp(`[^]{1,${size}}`, 'g')) ?? [];
    const hash = `h${list.length}:${list}`;
    if (message.function === 'getSettings')
      return { message: { userAgent: 'G/1', autoRefreshEnabled: 'true', siteSettingsParts: parts.length, siteSettingsHash: hash } };
    if (message.function === 'getSettingsPart') {
      const index = Number(message.index);
      return { message: { siteSettingsParts: parts.length, siteSettingsHash: hash, ...(index < parts.length ? { siteSettingsPart: parts[index] } : {}) } };
    }
    return {};
  };
  return { request, asked };
}

test('a site list sent in parts is joined again, and parts of two lists never are', async () => {
  const list = JSON.stringify([{ domain: 'a.example', userAgent: 'Agent/1 “quoted” é' }, { domain: 'b.example', userAgent: 'B/2' }]);
  const other = JSON.stringify([{ domain: 'c.example', userAgent: 'C/3' }]);

  const whole = partedHost([list]);
  assert.deepEqual(await requestSettings(whole.request), { userAgent: 'G/1', autoRefreshEnabled: 'true', siteSettings: list });
  assert.deepEqual(whole.asked.map((m) => m.index ?? m.function),
    ['getSettings', ...Array.from({ length: Math.ceil(list.length / 10) }, (_, i) => String(i))]);
  for (const message of whole.asked)
    assert.ok(Object.values(message).every((value) => typeof value === 'string'), 'the host takes string members only');

  // The list changes after the second part: read again from the start.
  const changed = partedHost([list, list, other]);
  assert.equal((await requestSettings(changed.request)).siteSettings, other);
  assert.equal(changed.asked.filter((m) => m.function === 'getSettings').length, 2);

  // It changes at every question: given up after three readings.
  const restless = partedHost(Array.from({ length: 100 }, (_, i) => JSON.stringify([{ domain: `s${i}.example`, userAgent: 'U' }])));
  await assert.rejects(requestSettings(restless.request), (error) =>
    error instanceof SettingsReplyError && /changed each of the 3 times/.test(error.message));

  // A list that fits comes as it always did, in one reply.
  const asked = [];
  const small = { userAgent: 'G/1', siteSettings: list, autoRefreshEnabled: 'false' };
  assert.deepEqual(await requestSettings(async (m) => (asked.push(m), { message: small })), small);
  assert.equal(asked.length, 1);

  // A reply without settings (a host that cut an oversized reply to {}) is
  // an error, never an empty set of settings.
  for (const reply of [{}, { message: null }, undefined])
    await assert.rejects(requestSettings(async () => reply), (error) =>
      error instanceof SettingsReplyError && /without the settings/.test(error.message));
  await assert.rejects(requestSettings(async () => ({ message: { siteSettingsParts: 'x' } })), SettingsReplyError);
});

test('presets too large for one reply are joined from their parts, and parts of two texts never are', async () => {
  const text = JSON.stringify(Array.from({ length: 9 }, (_, i) => ({ name: `Custom ${i}`, userAgent: `U/${i} ${'x'.repeat(40)}` })));
  const other = JSON.stringify([{ name: 'Other', userAgent: 'O/1' }]);
  // The host's answers for presets in parts of 50 characters; `texts` the
  // stored text at each question.
  const parted = (texts) => {
    const asked = [];
    let question = 0;
    const request = async (message) => {
      asked.push(message);
      const stored = texts[Math.min(question++, texts.length - 1)];
      const parts = stored.match(/[^]{1,50}/g);
      const head = { presetsParts: parts.length, presetsHash: `h:${stored}` };
      if (message.function === 'getPresets') return { message: head };
      if (message.function === 'getPresetsPart') return { message: { ...head, presetsPart: parts[Number(message.index)] } };
      return {};
    };
    return { request, asked };
  };
  const whole = parted([text]);
  assert.deepEqual(await requestPresets(whole.request), { presets: text });
  assert.deepEqual(whole.asked.map((m) => m.index ?? m.function),
    ['getPresets', ...Array.from({ length: Math.ceil(text.length / 50) }, (_, i) => String(i))]);
  const changed = parted([text, text, other]);
  assert.deepEqual(await requestPresets(changed.request), { presets: other });
  await assert.rejects(requestPresets(parted(Array.from({ length: 50 }, (_, i) => `${other} ${i}`)).request), (error) =>
    error instanceof SettingsReplyError && /Vesmara’s presets changed each of the 3 times/.test(error.message));

  // Presets that fit come as they always did; none at all are an empty map.
  assert.deepEqual(await requestPresets(async () => ({ message: { presets: other } })), { presets: other });
  assert.deepEqual(await requestPresets(async () => ({ message: {} })), {});
  await assert.rejects(requestPresets(async () => ({})), (error) => error instanceof SettingsReplyError && /without the presets/.test(error.message));
});

test('a notice from the host is told apart from the replies it comes between', async () => {
  const listeners = { message: [], disconnect: [] };
  const sent = [];
  const port = {
    onMessage: { addListener: (f) => listeners.message.push(f) },
    onDisconnect: { addListener: (f) => listeners.disconnect.push(f) },
    postMessage: (m) => sent.push(m),
    disconnect() {},
  };
  const host = new HostConnection({ connectNative: () => port });
  const notices = [];
  host.onNotice = (notice) => notices.push(notice);
  const deliver = (frame) => listeners.message.forEach((f) => f(frame));

  const first = host.request({ function: 'watchSettings' });
  const second = host.request({ function: 'shouldExtensionUpdate' });
  deliver({ notice: 'shouldExtensionUpdate' }); // before any reply
  deliver({ message: { watching: true } });
  deliver({ notice: 'shouldExtensionUpdate' }); // between two replies
  deliver({});
  assert.deepEqual(await first, { message: { watching: true } });
  assert.deepEqual(await second, {}, 'an empty reply stays a reply');
  assert.deepEqual(notices, ['shouldExtensionUpdate', 'shouldExtensionUpdate']);
  assert.deepEqual(sent.map((m) => m.function), ['watchSettings', 'shouldExtensionUpdate']);

  // A reply that happens to carry "notice" beside "message" is a reply.
  const third = host.request({ function: 'getSettings' });
  deliver({ message: { userAgent: 'U' }, notice: 'x' });
  assert.deepEqual(await third, { message: { userAgent: 'U' }, notice: 'x' });
  assert.equal(notices.length, 2);
});

// ------------------------------------------------------------ the browser

const LIMITS = { MAX_NUMBER_OF_DYNAMIC_RULES: 30000, MAX_NUMBER_OF_UNSAFE_DYNAMIC_RULES: 5000, MAX_NUMBER_OF_REGEX_RULES: 1000 };

// declarativeNetRequest's dynamic rules: each change taken whole or refused
// whole, with Chromium's messages for a header value it does not take and
// for each limit; `refuse(rule)` may refuse more (its message, or null).
function dynamicRules({ limits = LIMITS, refuse = () => null } = {}) {
  let rules = [];
  const dnr = {
    ...limits,
    changes: 0,
    refusals: 0,
    async getDynamicRules() {
      return structuredClone(rules);
    },
    async updateDynamicRules({ removeRuleIds = [], addRules = [] }) {
      dnr.changes++;
      const next = rules.filter((rule) => !removeRuleIds.includes(rule.id));
      const fail = (message) => {
        dnr.refusals++;
        throw new Error(message);
      };
      for (const rule of addRules) {
        if (next.some((kept) => kept.id === rule.id)) fail(`Rule with id ${rule.id} does not have a unique ID.`);
        for (const header of [...rule.action.requestHeaders ?? [], ...rule.action.responseHeaders ?? []])
          if (/[\0\r\n]/.test(header.value ?? '')) fail(`Rule with id ${rule.id} must provide a valid header value to be appended/set.`);
        const why = refuse(rule);
        if (why) fail(why);
        next.push(rule);
      }
      if (next.length > limits.MAX_NUMBER_OF_DYNAMIC_RULES) fail('Dynamic rule count exceeded.');
      if (next.length > limits.MAX_NUMBER_OF_UNSAFE_DYNAMIC_RULES) fail('Dynamic unsafe rule count exceeded.');
      if (next.filter((rule) => rule.condition.regexFilter).length > limits.MAX_NUMBER_OF_REGEX_RULES)
        fail('Dynamic rule count for regex rules exceeded.');
      rules = next;
    },
  };
  return dnr;
}

// The user agent the installed rules give a document of a host (null: none).
function userAgentOn(rules, host) {
  const covers = (domains, name) => domains.some((d) => name === d || name.endsWith(`.${d}`));
  const values = rules.filter(({ condition: c }) => c.resourceTypes?.includes('main_frame') && !c.regexFilter &&
      (!c.requestDomains || covers(c.requestDomains, host)) && !(c.excludedRequestDomains && covers(c.excludedRequestDomains, host)))
    .flatMap((rule) => (rule.action.requestHeaders ?? []).filter((h) => h.header === 'user-agent').map((h) => h.value));
  assert.ok(values.length <= 1, `one rule at most decides ${host}: ${values}`);
  return values[0] ?? null;
}

// Settings as checkedSettings gives them, but with values it would have
// left out: what a browser meets when a check misses something.
function unchecked(userAgent, sites) {
  return {
    userAgent, globalViewport: '', siteList: [], autoRefresh: false,
    sites: sites.map(([domain, ua]) => ({ domain, userAgent: ua, viewport: '' }))
      .sort((a, b) => b.domain.split('.').length - a.domain.split('.').length),
  };
}

test('one setting the browser refuses costs only that setting; the others are installed and the refusal named', async () => {
  const bad = 'Mozilla/5.0 Chrome/199.0\r\nX-Evil: 1';
  const refusedDomain = (rule) => (rule.condition.requestDomains ?? rule.condition.initiatorDomains ?? []).includes('refused.example')
    ? `Rule with id ${rule.id} has an invalid domain.` : null;
  const refusedGlobal = (rule) => rule.action.requestHeaders?.some((h) => h.value === 'Refused/1') ? 'Refused.' : null;
  const refusedMarker = (rule) => rule.condition.excludedResponseHeaders ? 'Unexpected property: excludedResponseHeaders.' : null;
  const cases = [
    {
      what: 'a site whose user agent has a line break',
      settings: unchecked('G/1', [['a.example', 'A/1'], ['bad.example', bad], ['deep.bad.example', 'Deep/1'], ['b.example', CHROME_MAC]]),
      left: [['bad.example', /refused its rules \(Rule with id \d+ must provide a valid header value/]],
      hosts: { 'a.example': 'A/1', 'www.bad.example': 'G/1', 'deep.bad.example': 'Deep/1', 'b.example': CHROME_MAC, 'c.example': 'G/1' },
    },
    {
      what: 'one domain of entries that share their rules',
      refuse: refusedDomain,
      settings: unchecked('G/1', [['a.example', 'Same/1'], ['refused.example', 'Same/1'], ['b.example', 'Same/1'], ['c.example', 'Other/1']]),
      left: [['refused.example', /has an invalid domain/]],
      hosts: { 'a.example': 'Same/1', 'b.example': 'Same/1', 'refused.example': 'G/1', 'c.example': 'Other/1' },
    },
    {
      what: 'one domain of two hundred entries that share their rules',
      refuse: refusedDomain,
      settings: unchecked('G/1', [...Array.from({ length: 200 }, (_, i) => [`s${i}.example`, 'Same/1']), ['refused.example', 'Same/1']]),
      left: [['refused.example', /has an invalid domain/]],
      hosts: { 's0.example': 'Same/1', 's199.example': 'Same/1', 'refused.example': 'G/1' },
      // Found by halving: a pair of rules for each half kept on the way.
      maxRules: 2 + 1 + 2 * Math.ceil(Math.log2(201)),
    },
    {
      what: 'the global setting',
      refuse: refusedGlobal,
      settings: unchecked('Refused/1', [['a.example', 'A/1'], ['b.example', 'B/1']]),
      left: [[null, /refused its rules \(Refused\.\)/]],
      hosts: { 'a.example': 'A/1', 'b.example': 'B/1', 'c.example': null },
    },
    {
      what: 'the workers marker (a browser without response header conditions)',
      refuse: refusedMarker,
      settings: unchecked('G/1', [['a.example', 'A/1']]),
      left: [],
      hosts: { 'a.example': 'A/1', 'c.example': 'G/1' },
      marker: false,
    },
  ];
  for (const { what, refuse, settings, left, hosts, marker = true, maxRules = Infinity } of cases) {
    const dnr = dynamicRules({ refuse });
    const applied = await applyRules(dnr, settings, { responseHeaderConditions: true });
    assert.deepEqual(applied.problems.map((p) => p.domain), left.map(([domain]) => domain), what);
    for (const [index, [, reason]] of left.entries()) assert.match(applied.problems[index].reason, reason, what);
    const rules = await dnr.getDynamicRules();
    for (const [host, userAgent] of Object.entries(hosts)) {
      assert.equal(userAgentOn(rules, host), userAgent, `${what}: ${host}`);
      // What stays in force (viewport, page values) agrees with the rules.
      assert.equal(effectiveSetting(applied.settings, host).userAgent || null, userAgent, `${what}: ${host} in force`);
    }
    assert.ok(rules.length <= maxRules, `${what}: ${rules.length} rules`);
    assert.equal(rules.some((rule) => rule.condition.excludedResponseHeaders), marker, what);
    assert.equal(applied.responseHeaderConditions, marker, what);
  }
});

test('the hints an origin asked for go in with the settings\' rules, change with them, and a refused one costs only its hints', async () => {
  const { hintOrigins } = await lib('hints.js');
  const LIST = 'sec-ch-ua-full-version-list';
  const refuse = (rule) => rule.condition.urlFilter?.includes('refused.example') ? `Rule with id ${rule.id} is refused.` : null;
  const dnr = dynamicRules({ refuse });
  const sent = [];
  const update = dnr.updateDynamicRules;
  dnr.updateDynamicRules = (change) => {
    sent.push(change);
    return update(change);
  };
  const settings = unchecked(CHROME_MAC, [['a.example', 'A/1']]);
  const valueFor = (rules, origin) => rules.filter((rule) => rule.condition.urlFilter === `|${origin}/`)
    .map((rule) => rule.action.requestHeaders.find((h) => h.header === LIST)?.value);
  await applyRules(dnr, settings);
  const before = await dnr.getDynamicRules();

  sent.length = 0;
  const asked = hintOrigins({ 'https://shop.example': { hints: [LIST], at: 2 } });
  const applied = await applyRules(dnr, settings, { hintOrigins: asked });
  assert.deepEqual(applied.problems, []);
  assert.equal(sent.length, 1, 'one change');
  assert.deepEqual([sent[0].removeRuleIds, sent[0].addRules.length], [[], 2], 'the origin\'s two rules, nothing else');
  const rules = await dnr.getDynamicRules();
  for (const rule of before) assert.deepEqual(rules.find((r) => r.id === rule.id), rule);
  const [chrome144] = valueFor(rules, 'https://shop.example');
  assert.match(chrome144, /"Google Chrome";v="144\./);

  // Another identity: its user agent and its hints in one change.
  sent.length = 0;
  const edge = `${CHROME_MAC} Edg/144.0.0.0`;
  await applyRules(dnr, unchecked(edge, [['a.example', 'A/1']]), { hintOrigins: asked });
  assert.equal(sent.length, 1);
  const changed = await dnr.getDynamicRules();
  assert.equal(userAgentOn(changed, 'shop.example'), edge);
  assert.deepEqual(valueFor(changed, 'https://shop.example').map((v) => /"Microsoft Edge";v="144\./.test(v)), [true, true]);

  // An origin's rules the browser refuses: no setting is lost, and that
  // origin keeps the hints removed.
  const withRefused = hintOrigins({ 'https://shop.example': { hints: [LIST], at: 2 }, 'https://refused.example': { hints: [LIST], at: 3 } });
  const again = await applyRules(dnr, settings, { hintOrigins: withRefused });
  assert.deepEqual(again.problems, []);
  assert.deepEqual(again.settings, settings);
  const last = await dnr.getDynamicRules();
  assert.deepEqual(valueFor(last, 'https://refused.example'), []);
  assert.equal(valueFor(last, 'https://shop.example').length, 2);
  assert.equal(userAgentOn(last, 'a.example'), 'A/1');
});

test('settings past the browser\'s rule limits are planned out, not refused', async () => {
  const limits = { MAX_NUMBER_OF_DYNAMIC_RULES: 30000, MAX_NUMBER_OF_UNSAFE_DYNAMIC_RULES: 11, MAX_NUMBER_OF_REGEX_RULES: 1000 };
  const dnr = dynamicRules({ limits });
  const sites = Array.from({ length: 8 }, (_, i) => [`s${i}.example`, `Agent/${i}`]);
  const applied = await applyRules(dnr, unchecked('G/1', sites), { responseHeaderConditions: true });
  // The marker (1) and the global pair (2), then four pairs of 11.
  assert.equal(applied.settings.sites.length, 4);
  assert.equal(applied.problems.length, 4);
  assert.match(describeProblem(applied.problems[0]), /^The setting for s\d\.example was skipped: it does not fit in the browser's rule limits \(11 rules/);
  assert.equal(dnr.refusals, 0, 'nothing was sent that the browser refuses');
  assert.equal((await dnr.getDynamicRules()).length, 11);
  for (const { domain } of applied.problems) assert.equal(userAgentOn(await dnr.getDynamicRules(), domain), 'G/1');
});

test('a change the browser refuses never leaves the old rules half replaced', async () => {
  const dnr = dynamicRules();
  await applyRules(dnr, unchecked('Old/1', [['a.example', 'OldA/1']]));
  const applied = await applyRules(dnr, unchecked('New/1', [['a.example', 'A\nB'], ['b.example', 'NewB/1']]));
  const rules = await dnr.getDynamicRules();
  assert.deepEqual(applied.problems.map((p) => p.domain), ['a.example']);
  assert.deepEqual(['a.example', 'b.example', 'c.example'].map((host) => userAgentOn(rules, host)), ['New/1', 'NewB/1', 'New/1']);
  assert.equal(new Set(rules.map((rule) => rule.id)).size, rules.length);
});

test('the rules the browser holds are read from it once, and again after a change it refused', async () => {
  const dnr = dynamicRules();
  let reads = 0;
  const read = dnr.getDynamicRules;
  dnr.getDynamicRules = () => {
    reads++;
    return read();
  };
  // Rules of an earlier background, found in place.
  await dnr.updateDynamicRules({ addRules: [{ id: 7, priority: 1, action: { type: 'block' }, condition: { urlFilter: 'old' } }] });
  const sites = Array.from({ length: 20 }, (_, i) => [`s${i}.example`, `Agent/${i % 3}`]);
  await applyRules(dnr, unchecked('G/1', sites));
  assert.equal(reads, 1);
  for (const [what, settings] of [
    ['one site of twenty changed', unchecked('G/1', sites.map(([d, ua]) => [d, d === 's4.example' ? 'Other/4' : ua]))],
    ['the same again', unchecked('G/1', sites.map(([d, ua]) => [d, d === 's4.example' ? 'Other/4' : ua]))],
    ['a new global user agent', unchecked('G/2', sites)],
  ]) {
    await applyRules(dnr, settings);
    assert.equal(reads, 1, `${what}: not read again`);
    const rules = await read();
    assert.ok(!rules.some((rule) => rule.condition.urlFilter === 'old'), `${what}: the earlier background's rule is gone`);
    assert.equal(new Set(rules.map((rule) => rule.id)).size, rules.length, `${what}: ids are unique`);
    assert.equal(userAgentOn(rules, 's4.example'), settings.sites.find((site) => site.domain === 's4.example').userAgent, what);
    assert.equal(userAgentOn(rules, 'x.example'), settings.userAgent, what);
  }
  // A refused change: what the browser then holds is read again (once, for
  // the settings planned without the refused one), and the next change
  // starts from what that left.
  const applied = await applyRules(dnr, unchecked('G/3', [...sites, ['bad.example', 'A\nB']]));
  assert.deepEqual(applied.problems.map((p) => p.domain), ['bad.example']);
  assert.equal(reads, 2);
  await applyRules(dnr, unchecked('G/4', sites));
  assert.equal(reads, 2);
  const rules = await read();
  assert.equal(userAgentOn(rules, 'x.example'), 'G/4');
  assert.equal(userAgentOn(rules, 'bad.example'), 'G/4');
  assert.equal(new Set(rules.map((rule) => rule.id)).size, rules.length);
});

test('a change replaces only the rules that differ, and none when nothing differs', async () => {
  // Each change the browser is asked for, as sent.
  const dnr = dynamicRules();
  const sent = [];
  const update = dnr.updateDynamicRules;
  dnr.updateDynamicRules = (change) => {
    sent.push(change);
    return update(change);
  };
  const sites = Array.from({ length: 50 }, (_, i) => [`s${i}.example`, `Agent/${i}`]);
  await applyRules(dnr, unchecked('G/1', sites));
  const before = await dnr.getDynamicRules();
  const cases = [
    { what: 'the same settings again', settings: unchecked('G/1', sites), removed: 0, added: 0, hosts: { 's7.example': 'Agent/7' } },
    {
      what: 'one site of fifty given another user agent',
      settings: unchecked('G/1', sites.map(([d, ua]) => [d, d === 's7.example' ? 'Other/7' : ua])),
      hosts: { 's7.example': 'Other/7', 's8.example': 'Agent/8', 'x.example': 'G/1' },
    },
    {
      what: 'one site removed',
      settings: unchecked('G/1', sites.filter(([d]) => d !== 's9.example')),
      hosts: { 's9.example': 'G/1', 's10.example': 'Agent/10' },
    },
    { what: 'a new global user agent', settings: unchecked('G/2', sites), hosts: { 'x.example': 'G/2', 's7.example': 'Agent/7' } },
  ];
  for (const { what, settings, hosts, removed, added } of cases) {
    sent.length = 0;
    const from = await dnr.getDynamicRules();
    await applyRules(dnr, settings);
    const rules = await dnr.getDynamicRules();
    for (const [host, userAgent] of Object.entries(hosts)) assert.equal(userAgentOn(rules, host), userAgent, `${what}: ${host}`);
    assert.equal(new Set(rules.map((rule) => rule.id)).size, rules.length, `${what}: ids are unique`);
    if (removed === 0 && added === 0) {
      assert.equal(sent.length, 0, `${what}: nothing sent`);
      continue;
    }
    assert.equal(sent.length, 1, `${what}: one change`);
    const [{ removeRuleIds = [], addRules = [] }] = sent;
    // Only a few rules of the hundred or so change; what is kept is as it was.
    assert.ok(removeRuleIds.length > 0 && removeRuleIds.length <= 4, `${what}: removed ${removeRuleIds.length} of ${from.length}`);
    assert.ok(addRules.length <= 4, `${what}: added ${addRules.length}`);
    const keptIds = new Set(from.map((rule) => rule.id).filter((id) => !removeRuleIds.includes(id)));
    for (const rule of rules.filter((r) => keptIds.has(r.id)))
      assert.deepEqual(rule, from.find((r) => r.id === rule.id), `${what}: rule ${rule.id} kept as it was`);
    await applyRules(dnr, unchecked('G/1', sites));
  }
  assert.equal((await dnr.getDynamicRules()).length, before.length);
});

// ------------------------------------------------------------ per tab

// The browser's session rules, its tabs and their frames, as lib/tabs.js
// asks them; `refuse` makes the next rule change fail.
function tabsBrowser(frames) {
  const browser = { session: [], changes: 0, refuse: false };
  browser.dnr = {
    getSessionRules: async () => browser.session,
    updateSessionRules: async ({ removeRuleIds, addRules }) => {
      if (browser.refuse) {
        browser.refuse = false;
        throw new Error('refused');
      }
      browser.changes++;
      browser.session = [...browser.session.filter((rule) => !removeRuleIds.includes(rule.id)), ...addRules];
    },
  };
  browser.tabs = { query: async () => [...frames.keys()].map((id) => ({ id })) };
  browser.webNavigation = { getAllFrames: async ({ tabId }) => frames.get(tabId) ?? [] };
  return browser;
}
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

test('the rules for documents without an origin follow each tab\'s page and the hosts that have documents in it', async () => {
  const { tabRequests } = await lib('tabs.js');
  const frames = new Map([[7, [{ frameId: 0, url: 'https://site.example/' }, { frameId: 3, url: 'https://embed.example/x' },
    { frameId: 4, url: 'about:srcdoc' }]]]);
  const browser = tabsBrowser(frames);
  const tracker = tabRequests(browser);
  const settings = checkedSettings({ userAgent: 'G/1', siteSettings: JSON.stringify([{ domain: 'site.example', userAgent: 'S/1' }]) }).settings;
  const excluded = () => browser.session.map((rule) => [rule.condition.tabIds[0], ...(rule.condition.excludedInitiatorDomains ?? [])]);

  // Frames loaded before the extension started are read from the browser.
  await tracker.apply(settings);
  assert.deepEqual(excluded(), [[7, 'site.example', 'embed.example']]);
  assert.equal(browser.session[0].action.requestHeaders.find((h) => h.header === 'user-agent').value, 'S/1');

  // A frame of another host joins before it can ask for anything; one the
  // tab already has changes nothing.
  tracker.starting({ tabId: 7, frameId: 5, url: 'https://ads.example/frame' });
  tracker.starting({ tabId: 7, frameId: 6, url: 'https://embed.example/other' });
  tracker.starting({ tabId: 7, frameId: 8, url: 'data:text/html,x' });
  await tracker.apply(settings);
  assert.deepEqual(excluded(), [[7, 'site.example', 'embed.example', 'ads.example']]);
  const changes = browser.changes;
  await tracker.apply(settings);
  assert.equal(browser.changes, changes, 'nothing changed, nothing sent');

  // A page on its way into the tab decides its rule before it arrives (one
  // the global setting speaks for needs none); once it is there, the tab's
  // hosts start again.
  tracker.starting({ tabId: 7, frameId: 0, url: 'https://other.example/' });
  await tracker.apply(settings);
  assert.deepEqual(excluded(), []);
  tracker.starting({ tabId: 7, frameId: 0, url: 'https://site.example/again' });
  await tracker.apply(settings);
  assert.deepEqual(excluded(), [[7, 'site.example', 'embed.example', 'ads.example', 'other.example']]);
  frames.set(7, [{ frameId: 0, url: 'https://other.example/' }]);
  tracker.committed({ tabId: 7, frameId: 0, url: 'https://other.example/' });
  await settle();
  await tracker.apply(settings);
  assert.deepEqual(excluded(), []);
  frames.set(7, [{ frameId: 0, url: 'https://site.example/' }]);
  tracker.committed({ tabId: 7, frameId: 0, url: 'https://site.example/' });
  tracker.committed({ tabId: 7, frameId: 2, url: 'https://late.example/' });
  await settle();
  await tracker.apply(settings);
  assert.deepEqual(excluded(), [[7, 'site.example', 'late.example']]);

  // A refused change is made again at the next one; a closed tab takes its rule along.
  browser.refuse = true;
  tracker.starting({ tabId: 7, frameId: 9, url: 'https://more.example/' });
  await settle();
  assert.deepEqual(excluded(), [[7, 'site.example', 'late.example']]);
  await tracker.apply(settings);
  assert.deepEqual(excluded(), [[7, 'site.example', 'late.example', 'more.example']]);
  tracker.closed(7);
  await tracker.apply(settings);
  assert.deepEqual(browser.session, []);
});

test('a tab\'s own setting lives in the session\'s store, outlives the background and goes with its tab', async () => {
  const { tabRequests } = await lib('tabs.js');
  const frames = new Map([[7, [{ frameId: 0, url: 'https://site.example/' }]], [9, [{ frameId: 0, url: 'https://site.example/' }]]]);
  const browser = tabsBrowser(frames);
  let kept = {};
  const store = { load: async () => structuredClone(kept), save: async (value) => { kept = structuredClone(value); } };
  const settings = checkedSettings({ userAgent: 'G/1', siteSettings: JSON.stringify([{ domain: 'site.example', userAgent: 'S/1' }]) }).settings;
  const userAgentIn = (tabId) => browser.session.filter((rule) => rule.condition.tabIds?.includes(tabId))
    .flatMap((rule) => rule.action.requestHeaders ?? []).find((h) => h.header === 'user-agent')?.value;

  const tracker = tabRequests({ ...browser, store });
  await tracker.apply(settings);
  await tracker.setOwn(7, { userAgent: 'Phone/1', viewport: 'Mobile', name: 'Phone' });
  assert.deepEqual(kept, { 7: { userAgent: 'Phone/1', viewport: 'Mobile', name: 'Phone' } });
  assert.equal(userAgentIn(7), 'Phone/1');
  assert.equal(userAgentIn(9), 'S/1', 'the other tab on the site keeps the site\'s rule');
  assert.deepEqual(await tracker.ownTabs(), new Set([7]));

  // The background stopped and started again: the setting is read back.
  const again = tabRequests({ ...browser, store });
  assert.deepEqual(await again.ownOf(7), { userAgent: 'Phone/1', viewport: 'Mobile', name: 'Phone' });
  assert.equal(await again.ownOf(9), null);
  await again.apply(settings);
  assert.equal(userAgentIn(7), 'Phone/1');

  // A rule the browser refuses is said so.
  browser.refuse = true;
  await assert.rejects(again.setOwn(9, { userAgent: 'Other/1', viewport: '' }), /did not take/);

  again.closed(7);
  await again.apply(settings);
  assert.deepEqual(kept, { 9: { userAgent: 'Other/1', viewport: '', name: '' } });
  assert.equal(userAgentIn(7), undefined, 'a closed tab takes its rules along');
  await again.setOwn(9, null);
  assert.deepEqual(kept, {});
  assert.equal(userAgentIn(9), 'S/1');
});

test('a tab\'s own setting gives the hints its documents\' origins asked for, from the moment a document of one starts', async () => {
  const { tabRequests } = await lib('tabs.js');
  const { hintOrigins } = await lib('hints.js');
  const LIST = 'sec-ch-ua-full-version-list';
  const browser = tabsBrowser(new Map([[7, [{ frameId: 0, url: 'https://site.example/' }]]]));
  const tracker = tabRequests(browser);
  const settings = checkedSettings({ userAgent: 'G/1' }).settings;
  const asked = hintOrigins({ 'https://site.example': { hints: [LIST], at: 1 }, 'https://embed.example': { hints: [LIST], at: 2 } });
  const hinted = () => browser.session.filter((rule) => rule.condition.tabIds?.includes(7) &&
      rule.action.requestHeaders?.some((h) => h.header === LIST && h.operation === 'set'))
    .map((rule) => rule.condition.urlFilter);
  await tracker.apply(settings, null, { hintOrigins: asked });
  await tracker.setOwn(7, { userAgent: CHROME_MAC, viewport: '' });
  assert.deepEqual(hinted(), ['|https://site.example/', '|https://site.example/']);
  tracker.starting({ tabId: 7, frameId: 3, url: 'https://embed.example/x' });
  await settle();
  assert.deepEqual(hinted().sort(), ['|https://embed.example/', '|https://embed.example/', '|https://site.example/', '|https://site.example/']);
  await tracker.setOwn(7, { userAgent: 'Mozilla/5.0 (Windows NT 10.0; Win64; x64; rv:140.0) Gecko/20100101 Firefox/140.0', viewport: '' });
  assert.deepEqual(hinted(), [], 'a browser without client hints sends none');
});

test('a tab\'s own setting is judged as a site entry is, and a tab closed before the kept settings were read is forgotten', async () => {
  const { tabRequests } = await lib('tabs.js');
  const browser = tabsBrowser(new Map([[7, [{ frameId: 0, url: 'https://site.example/' }]]]));
  let kept = { 7: { userAgent: 'Phone/1', viewport: 'Mobile', name: 'Phone' } };
  const store = { load: async () => structuredClone(kept), save: async (value) => { kept = structuredClone(value); } };
  const tracker = tabRequests({ ...browser, store });
  await assert.rejects(tracker.setOwn(8, { userAgent: 'Agent/1\r\nX-Evil: 1', viewport: '' }), /line break/);
  await assert.rejects(tracker.setOwn(8, { userAgent: 'Agent/1', viewport: 'Wide' }), /viewport/);
  assert.equal(await tracker.ownOf(8), null);
  const fresh = tabRequests({ ...browser, store });
  await fresh.closed(7);
  assert.deepEqual(kept, {});
  assert.equal(await fresh.ownOf(7), null);
});
