#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Reads a ZIP archive with Python's zipfile and prints what it found as JSON: for each entry in
the central directory's order, the raw name bytes, the header fields and a SHA-256 of the content
as zipfile decompressed it (zipfile checks the CRC-32 while reading)."""
import hashlib
import json
import sys
import zipfile


def raw_name(info):
    # zipfile decodes a name as UTF-8 when the language-encoding flag is set, else as code page 437;
    # encoding it back the same way gives the bytes that are in the archive.
    return info.orig_filename.encode("utf-8" if info.flag_bits & 0x800 else "cp437")


def main():
    entries = []
    with zipfile.ZipFile(sys.argv[1]) as archive:
        bad = archive.testzip()
        for info in archive.infolist():
            digest = hashlib.sha256()
            with archive.open(info) as stream:
                for chunk in iter(lambda: stream.read(1 << 20), b""):
                    digest.update(chunk)
            entries.append({
                "name": raw_name(info).hex(),
                "size": info.file_size,
                "crc": info.CRC,
                "sha256": digest.hexdigest(),
                "flags": info.flag_bits,
                "method": info.compress_type,
                "madeBy": info.create_system * 256 + info.create_version,
                "external": info.external_attr,
            })
    json.dump({"firstBad": bad, "entries": entries}, sys.stdout)


if __name__ == "__main__":
    main()
