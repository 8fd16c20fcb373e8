#!/usr/bin/env python3
"""Writes src/adif/data/code_pages.txt: every charset glibc's iconv knows, as the program decodes it.

Run on Linux (the committed file comes from Debian 12's glibc 2.36):
    python3 scripts/gen-code-pages.py [OUTPUT]

For each name of `iconv -l` each byte is decoded on its own, from a reset state, to UTF-32. A
charset is a single-byte page when every byte gives one BMP character or is undefined (EILSEQ);
it is ASCII-compatible when bytes 0x00-0x7F give themselves. Pages that fail are kept by name, so
the program refuses them with the reason it always gave. Names are grouped by glibc's alias lines
(gconv-modules and gconv-modules.d/*.conf); iconv's built-in names, which no file lists, are
grouped by what they decode to.
"""

import ctypes
import ctypes.util
import glob
import os
import platform
import re
import subprocess
import sys

EINVAL = 22
GCONV_DIR = "/usr/lib/x86_64-linux-gnu/gconv"

libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
libc.iconv_open.restype = ctypes.c_void_p
libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
libc.iconv.restype = ctypes.c_size_t
libc.iconv.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p,
                       ctypes.c_void_p]
libc.iconv_close.argtypes = [ctypes.c_void_p]
libc.gnu_get_libc_version.restype = ctypes.c_char_p
ICONV_FAILED = ctypes.c_size_t(-1).value


def decode_byte(cd, b):
    """One byte from a reset state: ("unit", u), ("undefined",), ("incomplete",) or ("other",)."""
    libc.iconv(cd, None, None, None, None)
    inbuf = ctypes.create_string_buffer(bytes([b]), 1)
    outbuf = ctypes.create_string_buffer(16)
    pin = ctypes.c_char_p(ctypes.addressof(inbuf))
    pout = ctypes.c_char_p(ctypes.addressof(outbuf))
    nin = ctypes.c_size_t(1)
    nout = ctypes.c_size_t(16)
    r = libc.iconv(cd, ctypes.byref(pin), ctypes.byref(nin), ctypes.byref(pout),
                   ctypes.byref(nout))
    if r == ICONV_FAILED:
        return ("incomplete",) if ctypes.get_errno() == EINVAL else ("undefined",)
    chars = (16 - nout.value) // 4
    if chars == 0:
        return ("incomplete",)
    first = int.from_bytes(outbuf.raw[0:4], "little")
    if chars != 1 or first > 0xFFFF or 0xD800 <= first <= 0xDFFF:
        return ("other",)
    return ("unit", first)


def classify(name):
    """None when iconv does not open the name; else "multibyte", "nonascii" or a tuple of the
    code points of bytes 0x80-0xFF (None where undefined)."""
    cd = libc.iconv_open(b"UTF-32LE", name.encode())
    if cd is None or cd == ICONV_FAILED:
        return None
    try:
        high = []
        for b in range(256):
            result = decode_byte(cd, b)
            if result[0] in ("incomplete", "other"):
                return "multibyte"
            if b < 0x80:
                if result != ("unit", b):
                    return "nonascii"
            else:
                high.append(result[1] if result[0] == "unit" else None)
        return tuple(high)
    finally:
        libc.iconv_close(cd)


def key(name):
    """A name as iconv -l prints it, without the closing slashes."""
    return name.upper().rstrip("/")


def read_modules():
    """glibc's alias lines (name to target) and the names its module lines give."""
    aliases, modules = {}, set()
    files = [os.path.join(GCONV_DIR, "gconv-modules")]
    files += sorted(glob.glob(os.path.join(GCONV_DIR, "gconv-modules.d", "*.conf")))
    for path in files:
        if not os.path.exists(path):
            continue
        with open(path, encoding="utf-8") as f:
            for line in f:
                fields = line.split("#", 1)[0].split()
                if len(fields) == 3 and fields[0] == "alias":
                    aliases[key(fields[1])] = key(fields[2])
                elif len(fields) >= 4 and fields[0] == "module":
                    modules.update((key(fields[1]), key(fields[2])))
    return aliases, modules


def main():
    out_path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "src", "adif", "data",
        "code_pages.txt")
    listed = subprocess.run(["iconv", "-l"], check=True, capture_output=True, text=True).stdout
    names = sorted({key(n) for n in re.split(r"[,\s]+", listed) if n.strip("/")})
    aliases, modules = read_modules()
    results = {n: classify(n) for n in names}

    # Groups: a canonical name and every name that reaches it, with one result each.
    groups = {}
    for n in names:
        if results[n] is None:
            continue  # listed but not opened: stays unknown
        canonical = n
        seen = set()
        while canonical in aliases and canonical not in seen:
            seen.add(canonical)
            canonical = aliases[canonical]
        if canonical == n and n not in modules:
            canonical = ("builtin", results[n])  # no file names it: group by what it decodes to
        groups.setdefault((canonical, results[n]), []).append(n)

    def order(item):
        (canonical, _), members = item
        return canonical if isinstance(canonical, str) else min(members)

    pages, refused = [], {"multibyte": [], "nonascii": []}
    for (canonical, result), members in sorted(groups.items(), key=order):
        head = canonical if isinstance(canonical, str) and canonical in members else min(members)
        members = [head] + sorted(m for m in members if m != head)
        if isinstance(result, str):
            refused[result].extend(members)
        else:
            pages.append((members, result))

    version = libc.gnu_get_libc_version().decode()
    lines = [
        f"# Code pages as glibc {version}'s iconv decodes them ({platform.machine()}). Written by",
        "# scripts/gen-code-pages.py; do not edit. Names are upper-case, as iconv compares them.",
        "# \"page NAME ALIAS...\" is followed by 8 lines of 16 code points (hex) for bytes 0x80-0xFF,",
        "# \"-\" where the byte is undefined; bytes 0x00-0x7F are ASCII in every page. \"multibyte\"",
        "# and \"nonascii\" lines name charsets that are not single-byte or not ASCII-compatible.",
    ]
    for members, table in pages:
        lines.append("page " + " ".join(members))
        for row in range(8):
            cells = table[row * 16:(row + 1) * 16]
            lines.append(" ".join("-" if c is None else f"{c:04X}" for c in cells))
    for kind in ("multibyte", "nonascii"):
        members = refused[kind]
        for i in range(0, len(members), 12):
            lines.append(kind + " " + " ".join(members[i:i + 12]))
    with open(out_path, "w", encoding="ascii", newline="\n") as f:
        f.write("\n".join(lines) + "\n")
    print(f"{out_path}: {len(pages)} pages, {len(refused['multibyte'])} multi-byte and "
          f"{len(refused['nonascii'])} non-ASCII names, glibc {version}", file=sys.stderr)


if __name__ == "__main__":
    main()
