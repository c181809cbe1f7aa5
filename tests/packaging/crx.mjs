// Reading a CRX3 file as a Chromium browser checks it: "Cr24", format
// version 3, the header length, a CrxFileHeader protocol buffer, then the
// zip archive. Every sha256_with_rsa proof must verify over
// "CRX3 SignedData\0" + le32 length + signed_header_data + archive, and one
// of them must be made with the key whose SHA-256 begins with the crx_id
// that signed_header_data names: that key gives the extension its id.
// Written apart from the build's packer (packaging/crx/PackCrx.cpp), so
// that the two check each other.

import { createHash, verify } from 'node:crypto';
import { inflateRawSync } from 'node:zlib';

const MAGIC = 'Cr24';
const SIGNATURE_CONTEXT = Buffer.from('CRX3 SignedData\0', 'latin1');

// The fields of one protocol buffer message: [{ field, wire, value }], a
// Buffer for length-delimited ones, a number for varints.
export function protoFields(buffer) {
  const fields = [];
  let at = 0;
  const varint = () => {
    let value = 0;
    for (let shift = 0; ; shift += 7) {
      if (at >= buffer.length || shift > 49) throw new Error('a varint runs past the message');
      const byte = buffer[at++];
      value += (byte & 0x7f) * 2 ** shift;
      if (!(byte & 0x80)) return value;
    }
  };
  while (at < buffer.length) {
    const tag = varint();
    const field = Math.floor(tag / 8);
    const wire = tag % 8;
    if (wire === 0) fields.push({ field, wire, value: varint() });
    else if (wire === 2) {
      const length = varint();
      if (at + length > buffer.length) throw new Error(`field ${field} runs past the message`);
      fields.push({ field, wire, value: buffer.subarray(at, at + length) });
      at += length;
    } else throw new Error(`field ${field} has wire type ${wire}, which a CRX header does not use`);
  }
  return fields;
}

const bytesOf = (fields, field) => fields.filter((f) => f.field === field && f.wire === 2).map((f) => f.value);

// An extension id: crx_id in hex, digits 0-f written a-p.
export function idOfCrxId(crxId) {
  return [...crxId.toString('hex')].map((c) => String.fromCharCode(97 + parseInt(c, 16))).join('');
}

// The id a public key (DER SubjectPublicKeyInfo) gives: crx_id is the first
// 16 bytes of its SHA-256.
export function idOfPublicKey(der) {
  return idOfCrxId(createHash('sha256').update(der).digest().subarray(0, 16));
}

// { id, publicKey (DER), archive } of a CRX3 file; throws with the reason a
// browser would refuse it for.
export function readCrx3(file) {
  if (file.length < 12 || file.subarray(0, 4).toString('latin1') !== MAGIC) throw new Error('not a CRX file (no "Cr24")');
  const version = file.readUInt32LE(4);
  if (version !== 3) throw new Error(`CRX format version ${version}, not 3`);
  const headerLength = file.readUInt32LE(8);
  if (12 + headerLength > file.length) throw new Error('the header runs past the file');
  const header = protoFields(file.subarray(12, 12 + headerLength));
  const archive = file.subarray(12 + headerLength);
  const [signedHeaderData, ...more] = bytesOf(header, 10000);
  if (!signedHeaderData || more.length) throw new Error('no single signed_header_data');
  const [crxId] = bytesOf(protoFields(signedHeaderData), 1);
  if (!crxId || crxId.length !== 16) throw new Error('signed_header_data names no 16-byte crx_id');
  if (bytesOf(header, 3).length) throw new Error('an ECDSA proof, which this check does not read');
  const proofs = bytesOf(header, 2).map((proof) => {
    const fields = protoFields(proof);
    return { publicKey: bytesOf(fields, 1)[0], signature: bytesOf(fields, 2)[0] };
  });
  if (!proofs.length) throw new Error('no sha256_with_rsa proof');
  const length = Buffer.alloc(4);
  length.writeUInt32LE(signedHeaderData.length);
  const signed = Buffer.concat([SIGNATURE_CONTEXT, length, signedHeaderData, archive]);
  let developerKey = null;
  for (const { publicKey, signature } of proofs) {
    if (!publicKey || !signature) throw new Error('a proof without its key or signature');
    const key = { key: publicKey, format: 'der', type: 'spki' };
    if (!verify('sha256', signed, key, signature)) throw new Error(`the signature of key ${idOfPublicKey(publicKey)} does not verify`);
    if (createHash('sha256').update(publicKey).digest().subarray(0, 16).equals(crxId)) developerKey = publicKey;
  }
  if (!developerKey) throw new Error(`no proof is made with the key of crx_id ${idOfCrxId(crxId)}`);
  return { id: idOfCrxId(crxId), publicKey: developerKey, archive };
}

// The entries of a zip archive by name, stored or deflated.
export function zipEntries(archive) {
  let end = archive.length - 22;
  while (end >= 0 && archive.readUInt32LE(end) !== 0x06054b50) end--;
  if (end < 0) throw new Error('no zip archive (no end of central directory)');
  const count = archive.readUInt16LE(end + 10);
  let at = archive.readUInt32LE(end + 16);
  const entries = new Map();
  for (let i = 0; i < count; i++) {
    if (archive.readUInt32LE(at) !== 0x02014b50) throw new Error('a broken zip central directory');
    const method = archive.readUInt16LE(at + 10);
    const compressed = archive.readUInt32LE(at + 20);
    const nameLength = archive.readUInt16LE(at + 28);
    const extraLength = archive.readUInt16LE(at + 30);
    const commentLength = archive.readUInt16LE(at + 32);
    const local = archive.readUInt32LE(at + 42);
    const name = archive.subarray(at + 46, at + 46 + nameLength).toString('utf8');
    const start = local + 30 + archive.readUInt16LE(local + 26) + archive.readUInt16LE(local + 28);
    const data = archive.subarray(start, start + compressed);
    if (!name.endsWith('/')) entries.set(name, method === 8 ? inflateRawSync(data) : Buffer.from(data));
    at += 46 + nameLength + extraLength + commentLength;
  }
  return entries;
}
