#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the benchmark corpus: the same bytes for the same seed, nothing downloaded.

    make_corpus.py FOLDER [--seed N] [--scale F]

FOLDER/
  text/     prose-like files that compress well (about 3:1, like real text)
  random/   incompressible files
  small/    10,000 small files, text and binary
  mixed/    one 100 MB file of text, random and structured stretches
  share-1/ share-10/ share-50/ share-100/   share inputs of 1, 10, 50, 100 MB: four files each,
            half text-like, a quarter random, a quarter mixed
  incompressible/  one 100 MB random file

A manifest records the seed and scale; a folder already made with them is left alone. Every file
name is unique across the folders, so archivers that keep base names only never see a clash.
"""
import argparse
import json
import os
import random
import shutil
import sys

MiB = 1024 * 1024
VERSION = 1


def vocabulary(rng, count=6000):
    """Words with a Zipf-like frequency, so the text compresses roughly as prose does."""
    letters = "etaoinshrdlucmfwypvbgkjqxz"
    letter_weights = [12.7, 9.1, 8.2, 7.5, 7.0, 6.7, 6.3, 6.1, 6.0, 4.3, 4.0, 2.8, 2.8, 2.4, 2.4, 2.0,
                      2.0, 1.9, 1.5, 1.0, 0.8, 0.15, 0.15, 0.1, 0.07, 0.07]
    words = set()
    while len(words) < count:
        n = max(1, int(rng.gauss(6, 2.5)))
        words.add("".join(rng.choices(letters, letter_weights, k=n)))
    words = sorted(words)
    rng.shuffle(words)
    cumulative = []
    total = 0.0
    for rank in range(1, len(words) + 1):
        total += 1.0 / rank
        cumulative.append(total)
    return words, cumulative


def text_bytes(rng, words, cumulative, size):
    out = []
    produced = 0
    while produced < size:
        picked = rng.choices(words, cum_weights=cumulative, k=20000)
        lines = []
        for i in range(0, len(picked), 11):
            line = " ".join(picked[i:i + 11])
            lines.append(line[:1].upper() + line[1:] + ".")
        chunk = "\n".join(lines).encode() + b"\n"
        out.append(chunk)
        produced += len(chunk)
    return b"".join(out)[:size]


def structured_bytes(rng, size):
    """Fixed-width binary records with counters and a few random fields: compresses well, unlike text."""
    records = []
    produced = 0
    counter = rng.randrange(1 << 30)
    while produced < size:
        counter += rng.randrange(1, 5)
        record = counter.to_bytes(8, "little") + rng.randbytes(4) + bytes(12) + (counter % 977).to_bytes(4, "little")
        records.append(record)
        produced += len(record)
    return b"".join(records)[:size]


def mixed_bytes(rng, words, cumulative, size):
    parts = []
    produced = 0
    while produced < size:
        n = min(size - produced, rng.randrange(64 * 1024, 2 * MiB))
        kind = rng.choices(["text", "random", "structured"], [0.5, 0.35, 0.15])[0]
        if kind == "text":
            parts.append(text_bytes(rng, words, cumulative, n))
        elif kind == "random":
            parts.append(rng.randbytes(n))
        else:
            parts.append(structured_bytes(rng, n))
        produced += n
    return b"".join(parts)


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def make(folder, seed, scale):
    rng = random.Random(seed)
    words, cumulative = vocabulary(rng)

    def mib(n):
        return max(1, int(n * scale * MiB))

    os.makedirs(os.path.join(folder, "text"))
    for i in range(24):
        size = rng.choice([64 * 1024, 256 * 1024, MiB, 2 * MiB, 3 * MiB])
        write(os.path.join(folder, "text", f"text-{i:02d}.txt"), text_bytes(rng, words, cumulative, int(size * scale)))

    os.makedirs(os.path.join(folder, "random"))
    for i in range(12):
        size = rng.choice([128 * 1024, MiB, 2 * MiB, 4 * MiB])
        write(os.path.join(folder, "random", f"random-{i:02d}.bin"), rng.randbytes(int(size * scale)))

    os.makedirs(os.path.join(folder, "small"))
    small_text = text_bytes(rng, words, cumulative, 8 * MiB)
    for i in range(10000):
        size = rng.randrange(100, 8 * 1024)
        if rng.random() < 0.7:
            start = rng.randrange(len(small_text) - size)
            data = small_text[start:start + size]
        else:
            data = structured_bytes(rng, size) if rng.random() < 0.5 else rng.randbytes(size)
        write(os.path.join(folder, "small", f"small-{i:05d}.dat"), data)

    os.makedirs(os.path.join(folder, "mixed"))
    write(os.path.join(folder, "mixed", "mixed-100mb.bin"), mixed_bytes(rng, words, cumulative, mib(100)))

    for share in (1, 10, 50, 100):
        sub = os.path.join(folder, f"share-{share}")
        os.makedirs(sub)
        quarter = mib(share) // 4
        write(os.path.join(sub, f"share{share}-notes-a.txt"), text_bytes(rng, words, cumulative, quarter))
        write(os.path.join(sub, f"share{share}-notes-b.txt"), text_bytes(rng, words, cumulative, quarter))
        write(os.path.join(sub, f"share{share}-photo.bin"), rng.randbytes(quarter))
        write(os.path.join(sub, f"share{share}-mixed.bin"), mixed_bytes(rng, words, cumulative, mib(share) - 3 * quarter))

    os.makedirs(os.path.join(folder, "incompressible"))
    write(os.path.join(folder, "incompressible", "incompressible-100mb.bin"), rng.randbytes(mib(100)))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("folder")
    parser.add_argument("--seed", type=int, default=20240303)
    parser.add_argument("--scale", type=float, default=1.0, help="size factor for quick trial runs")
    args = parser.parse_args()

    manifest_path = os.path.join(args.folder, "manifest.json")
    wanted = {"version": VERSION, "seed": args.seed, "scale": args.scale}
    try:
        with open(manifest_path) as f:
            if json.load(f) == wanted:
                return 0
    except (OSError, ValueError):
        pass

    if os.path.exists(args.folder):
        shutil.rmtree(args.folder)
    partial = args.folder + ".partial"
    if os.path.exists(partial):
        shutil.rmtree(partial)
    os.makedirs(partial)
    print(f"Writing the corpus (seed {args.seed}) into {args.folder} ...", file=sys.stderr, flush=True)
    make(partial, args.seed, args.scale)
    with open(os.path.join(partial, "manifest.json"), "w") as f:
        json.dump(wanted, f)
    os.rename(partial, args.folder)
    return 0


if __name__ == "__main__":
    sys.exit(main())
