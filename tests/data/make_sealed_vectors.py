#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Writes sealed_vectors.json, the sealed format's test vectors (docs/sealed-format.md), from the
# format's description alone with Python's `cryptography` (python3-cryptography), a third
# implementation beside Velmo's OpenSSL one and the page's WebCrypto one. Run by hand:
#
#     python3 tests/data/make_sealed_vectors.py > tests/data/sealed_vectors.json
import hashlib
import json
import struct

from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
from cryptography.hazmat.primitives.kdf.hkdf import HKDF

SEGMENT = 1 << 20
HEADER = 1 + 32 + 7
TAG = 16
FIRST_PLAIN = SEGMENT - HEADER - TAG
PLAIN = SEGMENT - TAG


def seal(key, salt, prefix, ad, plain):
    derived = HKDF(algorithm=hashes.SHA256(), length=32, salt=salt, info=ad).derive(key)
    aes = AESGCM(derived)
    pieces, at, index = [], 0, 0
    while True:
        room = FIRST_PLAIN if index == 0 else PLAIN
        piece = plain[at:at + room]
        at += len(piece)
        last = at >= len(plain)
        nonce = prefix + struct.pack(">I", index) + (b"\x01" if last else b"\x00")
        pieces.append(aes.encrypt(nonce, piece, None))
        index += 1
        if last:
            return derived, bytes([HEADER]) + salt + prefix + b"".join(pieces)


def pattern(length):
    return bytes(i % 251 for i in range(length))


key = bytes(range(0x00, 0x20))
salt = bytes(range(0x20, 0x40))
prefix = bytes(range(0x40, 0x47))
ad = b"velmo sealed share v1 velmo-demo/shared-files"
vectors = []
for length in (0, 5, FIRST_PLAIN, FIRST_PLAIN + 1, FIRST_PLAIN + PLAIN + 100):
    derived, sealed = seal(key, salt, prefix, ad, pattern(length))
    vector = {
        "plainLength": length,
        "sealedLength": len(sealed),
        "sealedSha256": hashlib.sha256(sealed).hexdigest(),
        "sealedHead": sealed[:72].hex(),
        "sealedTail": sealed[-32:].hex(),
    }
    if len(sealed) <= 128:
        vector["sealed"] = sealed.hex()
    vectors.append(vector)

print(json.dumps({
    "key": key.hex(),
    "keyText": __import__("base64").urlsafe_b64encode(key).rstrip(b"=").decode(),
    "salt": salt.hex(),
    "noncePrefix": prefix.hex(),
    "associatedData": ad.decode(),
    "derivedKey": derived.hex(),
    "plaintext": "byte i of the plaintext is i mod 251",
    "vectors": vectors,
}, indent=1))
