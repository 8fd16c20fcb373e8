#!/usr/bin/env python3
"""Writes resources/windows/corvane.ico from the program's PNG icons (resources/icons).

Each size goes in as its PNG, as Windows Vista and later read icons; the file is made once and
kept in the repository, so the Windows build needs no image tool. Run again when an icon changes:
    python3 scripts/make-windows-icon.py
"""
import pathlib
import struct

root = pathlib.Path(__file__).resolve().parent.parent
sizes = [16, 32, 48, 64, 128, 256]
images = [(root / f"resources/icons/corvane-{n}.png").read_bytes() for n in sizes]

for n, png in zip(sizes, images):
    width, height = struct.unpack(">II", png[16:24])
    if png[:8] != b"\x89PNG\r\n\x1a\n" or (width, height) != (n, n):
        raise SystemExit(f"corvane-{n}.png is not a {n}x{n} PNG")

# ICONDIR, then one ICONDIRENTRY per image (a width or height of 256 is written as 0), then the
# images themselves.
out = struct.pack("<HHH", 0, 1, len(images))
offset = 6 + 16 * len(images)
for n, png in zip(sizes, images):
    out += struct.pack("<BBBBHHII", n % 256, n % 256, 0, 0, 1, 32, len(png), offset)
    offset += len(png)
out += b"".join(images)
(root / "resources/windows/corvane.ico").write_bytes(out)
