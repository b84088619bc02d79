// SPDX-License-Identifier: MIT
// The page's own modules against the format's vectors and every change to a sealed file, in the
// browser that runs them: results in window.results, for the test that drives the browser.
import { DamagedError, Opener, associatedData, keyFromText } from './sealed-format.js';
import { SealedDownload } from './sealed-save.js';

const SEGMENT = 1 << 20;
const FIRST_PLAIN = SEGMENT - 40 - 16;
const PLAIN = SEGMENT - 16;
const hex = (text) => Uint8Array.from(text.match(/../g) || [], (pair) => parseInt(pair, 16));
const toHex = (bytes) => Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
const sha256 = async (bytes) => toHex(new Uint8Array(await crypto.subtle.digest('SHA-256', bytes)));
const pattern = (length) => Uint8Array.from({ length }, (_, i) => i % 251);
const join = (parts) => {
  const out = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const part of parts) {
    out.set(part, at);
    at += part.length;
  }
  return out;
};

// A sealer of the test's own, written from the format's description, with the vectors' salt and
// nonce prefix: bytes whose digest is the vector's are the vector.
async function seal(key, salt, prefix, ad, plain) {
  const base = await crypto.subtle.importKey('raw', key, 'HKDF', false, ['deriveKey']);
  const aes = await crypto.subtle.deriveKey({ name: 'HKDF', hash: 'SHA-256', salt, info: ad }, base,
    { name: 'AES-GCM', length: 256 }, false, ['encrypt']);
  const parts = [Uint8Array.of(40), salt, prefix];
  let at = 0;
  for (let index = 0; ; index += 1) {
    const piece = plain.subarray(at, at + (index === 0 ? FIRST_PLAIN : PLAIN));
    at += piece.length;
    const last = at >= plain.length;
    const nonce = new Uint8Array(12);
    nonce.set(prefix);
    new DataView(nonce.buffer).setUint32(7, index);
    nonce[11] = last ? 1 : 0;
    parts.push(new Uint8Array(await crypto.subtle.encrypt({ name: 'AES-GCM', iv: nonce }, aes, piece)));
    if (last) return join(parts);
  }
}

async function open(bytes, key, ad, piece = 65536) {
  const opener = new Opener(key, ad);
  const parts = [];
  for (let at = 0; at < bytes.length; at += piece) parts.push(...(await opener.push(bytes.slice(at, at + piece))));
  parts.push(await opener.finish());
  return join(parts);
}

async function refused(bytes, key, ad) {
  try {
    await open(bytes, key, ad);
    return 'opened';
  } catch (error) {
    return error instanceof DamagedError ? 'refused' : `threw ${error.name}`;
  }
}

const same = (a, b) => a.length === b.length && a.every((x, i) => x === b[i]);
const streamOf = (bytes) => new Blob([bytes]).stream().getReader();

async function run() {
  const file = await (await fetch('sealed_vectors.json')).json();
  const key = hex(file.key);
  const salt = hex(file.salt);
  const prefix = hex(file.noncePrefix);
  const ad = new TextEncoder().encode(file.associatedData);
  const results = { vectors: [], changes: {}, keys: {}, saving: {} };

  results.sameAssociatedData = toHex(associatedData('Velmo-Demo', 'Shared-Files')) === toHex(ad);
  for (const vector of file.vectors) {
    const plain = pattern(vector.plainLength);
    const sealed = await seal(key, salt, prefix, ad, plain);
    results.vectors.push({
      length: vector.plainLength,
      matches: sealed.length === vector.sealedLength && (await sha256(sealed)) === vector.sealedSha256 &&
        toHex(sealed.subarray(0, 72)) === vector.sealedHead && toHex(sealed.subarray(sealed.length - 32)) === vector.sealedTail,
      opens: same(await open(sealed, key, ad), plain),
    });
  }

  const four = await seal(key, salt, prefix, ad, pattern(FIRST_PLAIN + 2 * PLAIN + 100));
  const flip = (at) => {
    const changed = four.slice();
    const where = at < 0 ? changed.length + at : at;
    changed[where] ^= 1;
    return changed;
  };
  const segment = (i) => four.subarray(i === 0 ? 40 : i * SEGMENT, Math.min((i + 1) * SEGMENT, four.length));
  const otherKey = key.slice();
  otherKey[31] ^= 0x80;
  const changes = {
    'header length': [flip(0)], salt: [flip(5)], 'nonce prefix': [flip(39)], 'first segment': [flip(1040)],
    'second segment': [flip(SEGMENT + 17)], "third segment's tag": [flip(3 * SEGMENT - 1)],
    'last segment': [flip(-50)], 'last tag': [flip(-1)],
    'segment dropped': [join([four.subarray(0, SEGMENT), four.subarray(2 * SEGMENT)])],
    'segments reordered': [join([four.subarray(0, SEGMENT), segment(2), segment(1), four.subarray(3 * SEGMENT)])],
    'segment appended': [join([four, segment(1)])], 'byte appended': [join([four, Uint8Array.of(0)])],
    'last segment truncated': [four.subarray(0, four.length - 1)], 'last segment cut off': [four.subarray(0, 3 * SEGMENT)],
    'only the header': [four.subarray(0, 40)], nothing: [new Uint8Array(0)],
    'wrong key': [four, otherKey], "another repository's share": [four, key, associatedData('velmo-demo', 'other-files')],
  };
  results.untouchedOpens = (await refused(four, key, ad)) === 'opened';
  for (const [name, [bytes, k = key, a = ad]] of Object.entries(changes)) results.changes[name] = await refused(bytes, k, a);

  results.keys.vector = toHex(keyFromText(file.keyText) || []) === file.key;
  for (const bad of [file.keyText.slice(0, -1), `${file.keyText}A`, `${file.keyText}=`, `+${file.keyText.slice(1)}`,
    `/${file.keyText.slice(1)}`, `${file.keyText.slice(0, 42)}9`]) results.keys[bad] = keyFromText(bad) === null;

  // Saving: the page's download into a file of the browser's own storage, whole or not at all.
  const body = pattern(FIRST_PLAIN + PLAIN + 5000);
  const manifest = new TextEncoder().encode(JSON.stringify({ version: 1, name: 'a.zip', size: body.length, type: 'application/zip', time: '2026-01-01T00:00:00Z', expiry: null }));
  const header = new Uint8Array(4);
  new DataView(header.buffer).setUint32(0, manifest.length);
  const sealedFile = await seal(key, salt, prefix, ad, join([header, manifest, body]));
  const root = await navigator.storage.getDirectory();
  for (const [name, bytes] of [['whole', sealedFile], ['changed', (() => { const c = sealedFile.slice(); c[c.length - 3] ^= 1; return c; })()],
    ['cut short', sealedFile.subarray(0, 2 * SEGMENT)]]) {
    const handle = await root.getFileHandle(`saved-${name.replace(' ', '-')}`, { create: true });
    const download = new SealedDownload(streamOf(bytes), new Opener(key, ad));
    const told = await download.manifest();
    let outcome = 'saved';
    try {
      await download.saveTo(await handle.createWritable());
    } catch (error) {
      outcome = error instanceof DamagedError ? 'refused' : `threw ${error.name}`;
    }
    const saved = new Uint8Array(await (await handle.getFile()).arrayBuffer());
    results.saving[name] = { outcome, name: told.name, size: told.size, savedBytes: saved.length, savedIsBody: same(saved, body) };
  }
  return results;
}

window.results = run().catch((error) => ({ error: `${error.name}: ${error.message}` }));
window.results.then((r) => { document.getElementById('out').textContent = JSON.stringify(r, null, 1); });
