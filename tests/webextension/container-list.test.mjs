// The per-container list's rules by the extension's own copy, on the table
// the app's rules (Vesmara/Settings/ContainerList) are tested with too.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import path from 'node:path';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const {
  MAX_CONTAINERS, checkedSettings, containerEntryEffects, containerEntryFor, containerProblem, readContainerList,
  serialiseContainerSettings,
} = await import(path.join(root, 'webextension/lib/settings.js'));
const { containerListFingerprint } = await import(path.join(root, 'webextension/lib/host.js'));
const table = JSON.parse(readFileSync(path.join(root, 'tests/data/settings/container-list.json'), 'utf8'));

const textOf = (value) => (typeof value === 'string' ? value : value.repeat.repeat(value.times) + (value.then ?? ''));
const entryOf = (entry) => Object.fromEntries(Object.entries(entry)
  .map(([name, value]) => [name, ['name', 'userAgent', 'color'].includes(name) ? textOf(value) : value]));
function listOf(value) {
  const list = Array.isArray(value) ? value.map(entryOf)
    : Array.from({ length: value.times }, (_, i) => ({ name: `${value.numbered}${i + 1}`, userAgent: value.userAgent }));
  const { list: read, problem } = readContainerList(JSON.stringify(list));
  assert.equal(problem, '');
  return read;
}

test('the stored form reads as the shared table says', () => {
  assert.equal(table.limit, MAX_CONTAINERS);
  for (const { why, text, readable } of table.readable) assert.equal(readContainerList(text).problem === '', readable, why);
});

test('each entry is judged as the shared table says', () => {
  for (const { why, entry, problem } of table.entries) {
    const [read] = listOf([entry]);
    assert.equal(containerProblem(read) || 'none', problem, why);
  }
});

test('each entry of a list does what the shared table says', () => {
  for (const { why, list, effects } of table.effects) {
    const expected = Array.isArray(effects) ? effects
      : Object.entries(effects).flatMap(([effect, count]) => Array(count).fill(effect));
    assert.deepEqual(containerEntryEffects(listOf(list)).map((e) => e.effect), expected, why);
  }
});

test('the list is written as the app writes it; the settings keep the entries that apply, by name', () => {
  const list = [
    { name: 'Work', userAgent: 'A/1', viewport: 'Mobile', own: false, color: 'blue' },
    { name: 'Banking', userAgent: 'Stale/1', viewport: 'Tablet', own: true, color: 'green' },
    { name: 'Plain', userAgent: '', viewport: '', own: false, color: '' },
  ];
  const text = serialiseContainerSettings(list);
  assert.equal(text, '[{"color":"blue","name":"Work","userAgent":"A\\/1","viewport":"Mobile"},' +
    '{"color":"green","name":"Banking","own":true,"userAgent":""},{"name":"Plain","userAgent":""}]');
  const { settings, problems } = checkedSettings({
    containerSettings: text.replace('"Work"', '" Work "').replace(']', ',{"name":"Bad","userAgent":"a\\nb"}]'),
  });
  assert.deepEqual(problems.map((problem) => problem.container), ['Bad']);
  assert.equal(containerEntryFor(settings.containers, 'Work')?.userAgent, 'A/1');
  assert.deepEqual(containerEntryFor(settings.containers, 'Banking'),
    { name: 'Banking', userAgent: '', viewport: '', own: true, color: 'green' });
  assert.equal(containerEntryFor(settings.containers, 'work'), null);
  assert.equal(settings.containerList.length, 4);
  const { problems: unreadable } = checkedSettings({ containerSettings: '[{"name":"W","userAgent":"A","own":1}]' });
  assert.ok(unreadable.some((problem) => problem.containerList));
});

test('a list has the fingerprint the app gives it', () => {
  for (const { why, text, hash } of table.fingerprints) assert.equal(containerListFingerprint(text), hash, why);
});
