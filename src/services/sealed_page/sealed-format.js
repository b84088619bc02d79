// SPDX-License-Identifier: MIT
// The sealed format (docs/sealed-format.md) opened with WebCrypto: Tink's segmented AES-256-GCM
// with HKDF-SHA256 and 1 MiB ciphertext segments. A segment's plaintext is handed on only once its
// tag has been checked; the last segment carries a flag of its own, so a file cut short, reordered
// or extended does not open.

export const SEGMENT_SIZE = 1 << 20;
export const HEADER_SIZE = 1 + 32 + 7;
export const TAG_SIZE = 16;
export const KEY_SIZE = 32;

export class DamagedError extends Error {
  constructor(why) {
    super(why);
    this.name = 'DamagedError';
  }
}

// The key a link carries: 43 base64url characters of 32 bytes; null for anything else.
export function keyFromText(text) {
  if (typeof text !== 'string' || !/^[A-Za-z0-9_-]{43}$/.test(text)) return null;
  const binary = atob(text.replace(/-/g, '+').replace(/_/g, '/') + '=');
  const key = Uint8Array.from(binary, (c) => c.charCodeAt(0));
  // The last character holds two bits that are no part of the key: only one spelling counts.
  const again = btoa(String.fromCharCode(...key)).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  return key.length === KEY_SIZE && again === text ? key : null;
}

// The format's name and the repository the share lives in, lower-cased as GitHub compares names.
export function associatedData(owner, repo) {
  return new TextEncoder().encode(`velmo sealed share v1 ${owner.toLowerCase()}/${repo.toLowerCase()}`);
}

function nonceFor(prefix, index, last) {
  const nonce = new Uint8Array(12);
  nonce.set(prefix, 0);
  new DataView(nonce.buffer).setUint32(7, index, false);
  nonce[11] = last ? 1 : 0;
  return nonce;
}

// Opens sealed bytes pushed in pieces of any size.
export class Opener {
  constructor(key, associatedData) {
    if (!(key instanceof Uint8Array) || key.length !== KEY_SIZE) throw new Error('a sealed file opens with a 32-byte key');
    this.key = key;
    this.associatedData = associatedData;
    this.chunks = [];
    this.pending = 0;
    this.index = 0;
    this.aesKey = null;
    this.noncePrefix = null;
    this.finished = false;
  }

  take(count) {
    const out = new Uint8Array(count);
    let at = 0;
    while (at < count) {
      const chunk = this.chunks[0];
      const n = Math.min(chunk.length, count - at);
      out.set(chunk.subarray(0, n), at);
      at += n;
      if (n === chunk.length) this.chunks.shift();
      else this.chunks[0] = chunk.subarray(n);
    }
    this.pending -= count;
    return out;
  }

  async deriveKey() {
    const header = this.take(HEADER_SIZE);
    if (header[0] !== HEADER_SIZE) throw new DamagedError("the header's length is not the format's");
    const salt = header.subarray(1, 33);
    this.noncePrefix = header.slice(33, 40);
    const base = await crypto.subtle.importKey('raw', this.key, 'HKDF', false, ['deriveKey']);
    this.aesKey = await crypto.subtle.deriveKey(
      { name: 'HKDF', hash: 'SHA-256', salt, info: this.associatedData },
      base,
      { name: 'AES-GCM', length: 256 },
      false,
      ['decrypt'],
    );
  }

  async openSegment(segment, last) {
    if (segment.length < TAG_SIZE) throw new DamagedError('a segment is shorter than its tag');
    if (this.index >= 2 ** 32) throw new DamagedError('too many segments');
    let plain;
    try {
      plain = await crypto.subtle.decrypt(
        { name: 'AES-GCM', iv: nonceFor(this.noncePrefix, this.index, last), tagLength: 128 },
        this.aesKey,
        segment,
      );
    } catch (error) {
      throw new DamagedError("a segment's tag does not match");
    }
    this.index += 1;
    return new Uint8Array(plain);
  }

  // The plaintext of every segment that is whole and known not to be the last; a segment is the
  // last only when nothing follows it.
  async push(bytes) {
    if (this.finished) throw new DamagedError('bytes after the end of the sealed file');
    if (bytes.length) {
      this.chunks.push(bytes);
      this.pending += bytes.length;
    }
    const opened = [];
    if (!this.aesKey) {
      if (this.pending < HEADER_SIZE) return opened;
      await this.deriveKey();
    }
    for (;;) {
      const whole = this.index === 0 ? SEGMENT_SIZE - HEADER_SIZE : SEGMENT_SIZE;
      if (this.pending <= whole) return opened;
      opened.push(await this.openSegment(this.take(whole), false));
    }
  }

  // The end of the sealed bytes: the last segment's plaintext.
  async finish() {
    if (this.finished) return new Uint8Array(0);
    if (!this.aesKey) {
      if (this.pending < HEADER_SIZE) throw new DamagedError('the sealed file is shorter than its header');
      await this.deriveKey();
    }
    this.finished = true;
    return this.openSegment(this.take(this.pending), true);
  }
}

// The manifest sealed before the file: a 4-byte big-endian length, then UTF-8 JSON. Returns the
// manifest and where the file starts, or null while `plain` does not hold all of it yet.
export const MANIFEST_MAX = 16 * 1024;
export function readManifest(plain) {
  if (plain.length < 4) return null;
  const length = new DataView(plain.buffer, plain.byteOffset, 4).getUint32(0, false);
  if (length > MANIFEST_MAX) throw new DamagedError('the manifest is too long');
  if (plain.length < 4 + length) return null;
  let manifest;
  try {
    manifest = JSON.parse(new TextDecoder('utf-8', { fatal: true }).decode(plain.subarray(4, 4 + length)));
  } catch (error) {
    throw new DamagedError('the manifest is not JSON');
  }
  const valid =
    manifest && manifest.version === 1 && typeof manifest.name === 'string' && manifest.name.length > 0 &&
    Number.isSafeInteger(manifest.size) && manifest.size >= 0 && typeof manifest.type === 'string' &&
    (manifest.expiry === null || typeof manifest.expiry === 'string');
  if (!valid) throw new DamagedError('the manifest is not one');
  return { manifest, start: 4 + length };
}
