// SPDX-License-Identifier: MIT
// A sealed file as it arrives: its manifest first, then the file written segment by segment to
// where it is saved. Any failure aborts the write, so a file that does not open whole is never
// saved at all.
import { DamagedError, readManifest } from './sealed-format.js';

export class SealedDownload {
  // `reader` reads the sealed bytes (a stream's reader); `opener` opens them.
  constructor(reader, opener) {
    this.reader = reader;
    this.opener = opener;
    this.held = [];
    this.ended = false;
    this.info = null;
  }

  async readMore() {
    const { done, value } = await this.reader.read();
    if (done) {
      this.ended = true;
      return [await this.opener.finish()];
    }
    return this.opener.push(value);
  }

  // The manifest, read from the first segment; the file's bytes that came with it are held.
  async manifest() {
    let plain = new Uint8Array(0);
    while (!this.info) {
      if (this.ended) throw new DamagedError('the sealed file ends inside its manifest');
      for (const part of await this.readMore()) {
        const joined = new Uint8Array(plain.length + part.length);
        joined.set(plain, 0);
        joined.set(part, plain.length);
        plain = joined;
      }
      const read = readManifest(plain);
      if (read) {
        this.info = read.manifest;
        this.held.push(plain.subarray(read.start));
      }
    }
    return this.info;
  }

  // Writes the file to `sink` ({write, close, abort}), telling `progress` the bytes written so far.
  async saveTo(sink, progress = () => {}) {
    let written = 0;
    try {
      const manifest = await this.manifest();
      const write = async (part) => {
        if (!part.length) return;
        written += part.length;
        if (written > manifest.size) throw new DamagedError('the file is longer than its manifest says');
        await sink.write(part);
        progress(written, manifest.size);
      };
      for (const part of this.held.splice(0)) await write(part);
      while (!this.ended) {
        for (const part of await this.readMore()) await write(part);
      }
      if (written !== manifest.size) throw new DamagedError('the file is shorter than its manifest says');
      await sink.close();
    } catch (error) {
      try {
        await sink.abort();
      } catch (ignored) {
        // The write is given up either way; the failure that matters is the one above.
      }
      try {
        await this.reader.cancel();
      } catch (ignored) {
        // A stream that already failed cannot be cancelled: nothing more will arrive from it.
      }
      throw error;
    }
  }
}

// Collects the file in a Blob for browsers that cannot write to disk: its parts are folded into
// the Blob as they come, so the page itself holds little of them.
export class BlobSink {
  constructor(type) {
    this.type = type;
    this.blob = new Blob([], { type });
    this.parts = [];
    this.partBytes = 0;
    this.aborted = false;
  }
  async write(part) {
    this.parts.push(part);
    this.partBytes += part.length;
    if (this.partBytes >= 32 * 1024 * 1024) this.fold();
  }
  fold() {
    this.blob = new Blob([this.blob, ...this.parts], { type: this.type });
    this.parts = [];
    this.partBytes = 0;
  }
  async close() {
    this.fold();
  }
  async abort() {
    this.aborted = true;
    this.parts = [];
    this.blob = null;
  }
}
