// The extension as an install lays it out, and the ids it installs: the
// signed CRX and the unpacked Chromium folder share one id, the
// external-extension files of Chromium and Google Chrome name it and the
// CRX, Firefox's system-wide add-on folder holds the .xpi under its add-on
// id, and every host manifest allows exactly those ids.
//
//   node installed-ids.mjs ROOT PREFIX BROWSER_EXTENSIONS(0|1) HOST_MANIFESTS(0|1) < installed-files
//
// ROOT is the folder the install went to ("" for the system), PREFIX the
// install prefix; standard input lists the installed files by their paths
// on the system, one a line (dpkg -L, or a listing of ROOT). Prints the
// Chromium id as its last line; exits 1 with the reasons otherwise.

import assert from 'node:assert/strict';
import { readFileSync, readdirSync, readlinkSync, statSync } from 'node:fs';
import path from 'node:path';
import { idOfPublicKey, readCrx3, zipEntries } from './crx.mjs';

const [root, prefix, browserExtensions, hostManifests] = process.argv.slice(2);
const onSystem = (file) => `${root}${file}`;
const installed = readFileSync(0, 'utf8').split('\n').filter(Boolean);
const under = (dir) => installed.filter((file) => file.startsWith(`${dir}/`) && !statSync(onSystem(file)).isDirectory());

const CHROMIUM_EXTERNAL = '/usr/lib/chromium/extensions';
const CHROME_EXTERNAL = '/usr/share/google-chrome/extensions';
const FIREFOX_SYSTEM = '/usr/share/mozilla/extensions/{ec8030f7-c20a-464f-9b0e-13a3a9e97384}';
const extensionDir = `${prefix}/share/vesmara/extension`;
const crxPath = `${extensionDir}/vesmara-chromium.crx`;

function filesUnder(dir, prefixPath = '') {
  return readdirSync(dir).flatMap((name) => {
    const full = path.join(dir, name);
    return statSync(full).isDirectory() ? filesUnder(full, `${prefixPath}${name}/`) : [`${prefixPath}${name}`];
  });
}

// ---------------------------------------------------------------- Chromium, Google Chrome
const crx = readCrx3(readFileSync(onSystem(crxPath)));
const entries = zipEntries(crx.archive);
const crxManifest = JSON.parse(entries.get('manifest.json'));
const unpacked = onSystem(`${extensionDir}/chromium`);
const unpackedManifest = JSON.parse(readFileSync(path.join(unpacked, 'manifest.json'), 'utf8'));
assert.equal(idOfPublicKey(Buffer.from(unpackedManifest.key, 'base64')), crx.id,
  'the unpacked folder\'s manifest key gives the id of the CRX\'s key');
assert.deepEqual([...entries.keys()].sort(), filesUnder(unpacked).sort(), 'the CRX holds the unpacked folder');
for (const [name, data] of entries) assert.ok(data.equals(readFileSync(path.join(unpacked, name))), `the CRX's ${name} is the folder's`);

const chromiumIds = new Set([crx.id]);
for (const dir of [CHROMIUM_EXTERNAL, CHROME_EXTERNAL]) {
  const files = under(dir);
  if (browserExtensions !== '1') {
    assert.deepEqual(files, [], `nothing in ${dir} without the browser extensions`);
    continue;
  }
  assert.deepEqual(files, [`${dir}/${crx.id}.json`], `one external-extension file in ${dir}, named by the CRX's id`);
  for (const file of files) chromiumIds.add(path.basename(file, '.json'));
  assert.deepEqual(JSON.parse(readFileSync(onSystem(files[0]), 'utf8')), {
    external_crx: crxPath, external_version: crxManifest.version,
  }, `${files[0]} names the installed CRX and the version it holds`);
}
// Debian's launcher hands every entry there to --load-extension.
assert.deepEqual(under('/usr/share/chromium/extensions'), [], 'nothing in /usr/share/chromium/extensions');

// ---------------------------------------------------------------- Firefox
const xpi = readFileSync(onSystem(`${extensionDir}/vesmara-firefox.xpi`));
const geckoIdOf = (data) => JSON.parse(zipEntries(data).get('manifest.json')).browser_specific_settings.gecko.id;
const geckoIds = new Set([geckoIdOf(xpi)]);
const systemAddOns = under(FIREFOX_SYSTEM);
if (browserExtensions === '1') {
  assert.equal(systemAddOns.length, 1, `one add-on in ${FIREFOX_SYSTEM}: ${systemAddOns}`);
  const data = readFileSync(onSystem(systemAddOns[0]));
  assert.equal(path.basename(systemAddOns[0]), `${geckoIdOf(data)}.xpi`, 'named by its add-on id');
  assert.ok(data.equals(xpi), 'the same .xpi as in share/vesmara/extension');
  geckoIds.add(geckoIdOf(data));
} else {
  assert.deepEqual(systemAddOns, [], `nothing in ${FIREFOX_SYSTEM} without the browser extensions`);
}

// ---------------------------------------------------------------- host manifests
assert.equal(chromiumIds.size, 1, `one Chromium id: ${[...chromiumIds]}`);
assert.equal(geckoIds.size, 1, `one add-on id: ${[...geckoIds]}`);
if (hostManifests === '1') {
  const origins = [...chromiumIds].map((id) => `chrome-extension://${id}/`);
  for (const [dir, key, allowed] of [
    ['/etc/chromium/native-messaging-hosts', 'allowed_origins', origins],
    ['/etc/opt/chrome/native-messaging-hosts', 'allowed_origins', origins],
    ['/usr/lib/mozilla/native-messaging-hosts', 'allowed_extensions', [...geckoIds]],
  ]) {
    const link = onSystem(`${dir}/org.vesmara.vesmara.json`);
    const manifest = JSON.parse(readFileSync(onSystem(readlinkSync(link)), 'utf8'));
    assert.deepEqual(manifest[key], allowed, `${dir}: exactly the ids installed`);
  }
}
console.log(`extension ids: Chromium ${crx.id}, Firefox ${[...geckoIds][0]}`);
console.log(crx.id);
