// The signed Chromium package of the build: a CRX3 file a browser accepts,
// whose key gives the same id as the unpacked folder's manifest and the
// one the host and its manifests allow; and the packer, which signs with
// the key it is given and refuses what it cannot sign with.
//
// Environment (from CTest): VESMARA_BIN_DIR, VESMARA_CHROMIUM_CRX,
// VESMARA_EXTENSION_DIR (the Chromium variant), VESMARA_FIREFOX_XPI,
// VESMARA_CHROMIUM_EXTENSION_ID (the id the build gave the host).

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createHash, generateKeyPairSync, sign } from 'node:crypto';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { idOfPublicKey, readCrx3, zipEntries } from './crx.mjs';

const env = (name) => {
  assert.ok(process.env[name], `${name} must be set`);
  return process.env[name];
};
const binDir = env('VESMARA_BIN_DIR');
const crxFile = env('VESMARA_CHROMIUM_CRX');
const extensionDir = env('VESMARA_EXTENSION_DIR');
const xpiFile = env('VESMARA_FIREFOX_XPI');
const configuredId = env('VESMARA_CHROMIUM_EXTENSION_ID');

function filesUnder(dir, prefix = '') {
  return readdirSync(dir).flatMap((name) => {
    const full = path.join(dir, name);
    return statSync(full).isDirectory() ? filesUnder(full, `${prefix}${name}/`) : [`${prefix}${name}`];
  });
}

test('the CRX, the unpacked folder and the host have one id', () => {
  const crx = readCrx3(readFileSync(crxFile));
  assert.match(crx.id, /^[a-p]{32}$/);
  assert.equal(crx.id, configuredId, 'the id the host was built with');
  const manifest = JSON.parse(readFileSync(path.join(extensionDir, 'manifest.json'), 'utf8'));
  assert.equal(manifest.key, crx.publicKey.toString('base64'), 'the unpacked manifest carries the CRX\'s public key');
  assert.equal(idOfPublicKey(Buffer.from(manifest.key, 'base64')), crx.id);

  // The archive is the unpacked folder, file for file.
  const entries = zipEntries(crx.archive);
  assert.deepEqual([...entries.keys()].sort(), filesUnder(extensionDir).sort());
  for (const [name, data] of entries) assert.ok(data.equals(readFileSync(path.join(extensionDir, name))), name);
});

test('the host manifests the build registers allow exactly the ids it builds', () => {
  const home = mkdtempSync(path.join(os.tmpdir(), 'vesmara-crx-'));
  try {
    const run = spawnSync(path.join(binDir, 'vesmara-extension'), ['--register'], {
      env: { ...process.env, HOME: home, XDG_CONFIG_HOME: path.join(home, 'config') }, encoding: 'utf8',
    });
    assert.equal(run.status, 0, run.stderr);
    const { id } = readCrx3(readFileSync(crxFile));
    const geckoId = JSON.parse(zipEntries(readFileSync(xpiFile)).get('manifest.json')).browser_specific_settings.gecko.id;
    const read = (...parts) => JSON.parse(readFileSync(path.join(home, ...parts, 'org.vesmara.vesmara.json'), 'utf8'));
    for (const browser of ['chromium', 'google-chrome'])
      assert.deepEqual(read('config', browser, 'NativeMessagingHosts').allowed_origins, [`chrome-extension://${id}/`], browser);
    assert.deepEqual(read('.mozilla', 'native-messaging-hosts').allowed_extensions, [geckoId]);
  } finally {
    rmSync(home, { recursive: true, force: true });
  }
});

// A CRX3 file from its parts, as a browser reads it.
function varint(value) {
  const out = [];
  for (; value >= 0x80; value = Math.floor(value / 128)) out.push((value % 128) | 0x80);
  out.push(value);
  return Buffer.from(out);
}
const field = (number, bytes) => Buffer.concat([varint(number * 8 + 2), varint(bytes.length), bytes]);
function signedCrx({ keys, crxIdKey = keys[0], archive, version = 3 }) {
  const der = (key) => key.publicKey.export({ type: 'spki', format: 'der' });
  const crxId = createHash('sha256').update(der(crxIdKey)).digest().subarray(0, 16);
  const signedData = field(1, crxId);
  const length = Buffer.alloc(4);
  length.writeUInt32LE(signedData.length);
  const message = Buffer.concat([Buffer.from('CRX3 SignedData\0', 'latin1'), length, signedData, archive]);
  const proofs = keys.map((key) => field(2, Buffer.concat([field(1, der(key)), field(2, sign('sha256', message, key.privateKey))])));
  const header = Buffer.concat([...proofs, field(10000, signedData)]);
  const start = Buffer.alloc(12);
  start.write('Cr24', 0, 'latin1');
  start.writeUInt32LE(version, 4);
  start.writeUInt32LE(header.length, 8);
  return Buffer.concat([start, header, archive]);
}

test('a CRX a browser would refuse is refused', () => {
  const rsa = () => generateKeyPairSync('rsa', { modulusLength: 2048 });
  const ours = rsa();
  const other = rsa();
  const archive = readCrx3(readFileSync(crxFile)).archive;
  const good = signedCrx({ keys: [ours], archive });
  assert.equal(readCrx3(good).id, idOfPublicKey(ours.publicKey.export({ type: 'spki', format: 'der' })));
  // The signature follows the public key and its field's tag and length.
  const ourDer = ours.publicKey.export({ type: 'spki', format: 'der' });
  const signatureAt = good.indexOf(ourDer) + ourDer.length + 3;
  const changed = (at, to) => {
    const copy = Buffer.from(good);
    copy[at < 0 ? copy.length + at : at] = to ?? copy[at < 0 ? copy.length + at : at] ^ 0x01;
    return copy;
  };
  const cases = [
    ['another magic', changed(3, 0x35), /no "Cr24"/],
    ['format version 2', signedCrx({ keys: [ours], archive, version: 2 }), /version 2/],
    ['a header longer than the file', changed(10, 0x7f), /past the file/],
    ['one byte of the archive changed', changed(-100), /does not verify/],
    ['one byte of the signature changed', changed(signatureAt + 10), /does not verify/],
    ['one byte of crx_id changed', changed(good.length - archive.length - 1), /does not verify/],
    ['signed with a key other than crx_id\'s', signedCrx({ keys: [other], crxIdKey: ours, archive }), /no proof is made with the key/],
    ['a second key whose signature fails', (() => {
      const copy = signedCrx({ keys: [ours, other], archive });
      copy[copy.length - 1] ^= 0x01;
      return copy;
    })(), /does not verify/],
    ['nothing after the magic', Buffer.from('Cr24', 'latin1'), /no "Cr24"/],
  ];
  for (const [what, file, reason] of cases) assert.throws(() => readCrx3(file), reason, what);
  // Two proofs, both good, one of crx_id's key: accepted, with that key's id.
  assert.equal(readCrx3(signedCrx({ keys: [other, ours], crxIdKey: ours, archive })).id, readCrx3(good).id);
});

test('vesmara-pack-crx signs with the key it is given, and refuses what it cannot sign with', () => {
  const dir = mkdtempSync(path.join(os.tmpdir(), 'vesmara-pack-'));
  try {
    const write = (name, data) => {
      writeFileSync(path.join(dir, name), data);
      return path.join(dir, name);
    };
    const rsa = generateKeyPairSync('rsa', { modulusLength: 2048 });
    const rsaKey = write('rsa.pem', rsa.privateKey.export({ type: 'pkcs8', format: 'pem' }));
    const traditional = write('rsa-traditional.pem', rsa.privateKey.export({ type: 'pkcs1', format: 'pem' }));
    const ecKey = write('ec.pem', generateKeyPairSync('ec', { namedCurve: 'prime256v1' }).privateKey.export({ type: 'pkcs8', format: 'pem' }));
    const archive = write('archive.zip', readCrx3(readFileSync(crxFile)).archive);
    const pack = (key, input, out) => spawnSync(path.join(binDir, 'vesmara-pack-crx'), [key, input, out], { encoding: 'utf8' });
    const expectedId = idOfPublicKey(rsa.publicKey.export({ type: 'spki', format: 'der' }));

    for (const key of [rsaKey, traditional]) {
      const out = path.join(dir, 'out.crx');
      const run = pack(key, archive, out);
      assert.equal(run.status, 0, run.stderr);
      const crx = readCrx3(readFileSync(out));
      assert.equal(crx.id, expectedId, `${path.basename(key)}: the id of the key given`);
      assert.ok(crx.archive.equals(readFileSync(archive)), 'the archive as it is');
    }

    const refusals = [
      ['an EC key', [ecKey, archive], /not an RSA key/],
      ['no key file', [path.join(dir, 'missing.pem'), archive], /cannot read the key/],
      ['a key file that holds no key', [archive, archive], /no private key/],
      ['no archive', [rsaKey, path.join(dir, 'missing.zip')], /cannot read/],
    ];
    for (const [what, [key, input], reason] of refusals) {
      const out = path.join(dir, 'refused.crx');
      const run = pack(key, input, out);
      assert.equal(run.status, 1, what);
      assert.match(run.stderr, reason, what);
      assert.throws(() => statSync(out), undefined, `${what}: no file written`);
    }
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});
