#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Python's zipfile at Deflate level 6, entries named by base name: py_zip.py OUT.zip (FILE... | @LIST)"""
import os
import sys
import zipfile


def main():
    out, names = sys.argv[1], []
    for argument in sys.argv[2:]:
        if argument.startswith("@"):
            with open(argument[1:]) as f:
                names += [line.rstrip("\n") for line in f if line.strip()]
        else:
            names.append(argument)
    with zipfile.ZipFile(out, "w", compression=zipfile.ZIP_DEFLATED, compresslevel=6) as archive:
        for name in names:
            archive.write(name, arcname=os.path.basename(name))
    return 0


if __name__ == "__main__":
    sys.exit(main())
