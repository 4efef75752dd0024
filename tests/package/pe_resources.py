#!/usr/bin/python3
"""Prints what Windows reads from a PE image's header and resources: the
header's time stamp, the version resource's fixed version and its strings,
then the application manifest.

    pe_resources.py FILE.exe

"TimeDateStamp=N" (seconds since 1970), one "name=value" line for each string of the version resource, then
"FileVersion#=a.b.c.d", then the manifest's text after a line "manifest:".
Exits with 1 when the image has no resource section."""

import struct
import sys

RT_VERSION, RT_MANIFEST = 16, 24


def sections(image):
    pe = struct.unpack_from("<I", image, 0x3C)[0]
    count = struct.unpack_from("<H", image, pe + 6)[0]
    optional = struct.unpack_from("<H", image, pe + 20)[0]
    table = pe + 24 + optional
    for k in range(count):
        name, vsize, va, rsize, raw = struct.unpack_from("<8sIIII", image, table + 40 * k)
        yield name.rstrip(b"\0").decode(), va, raw, rsize


def leaves(image, base, va, offset=0, path=()):
    """(type, name, language) and the data of every resource."""
    named, ids = struct.unpack_from("<HH", image, base + offset + 12)
    for k in range(named + ids):
        key, value = struct.unpack_from("<II", image, base + offset + 16 + 8 * k)
        if value & 0x80000000:
            yield from leaves(image, base, va, value & 0x7FFFFFFF, path + (key,))
        else:
            rva, size = struct.unpack_from("<II", image, base + value)
            yield path + (key,), image[base + rva - va : base + rva - va + size]


def version_strings(data):
    """The strings of VS_VERSIONINFO, walked as its nested blocks."""
    out = {}
    fixed = data.find(struct.pack("<I", 0xFEEF04BD))
    if fixed >= 0:
        ms, ls = struct.unpack_from("<II", data, fixed + 8)
        out["FileVersion#"] = f"{ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}"

    def block(at, end, depth):
        while at + 6 <= end:
            length, value_length, kind = struct.unpack_from("<HHH", data, at)
            if length == 0:
                break
            key_end = at + 6
            while data[key_end : key_end + 2] != b"\0\0":
                key_end += 2
            key = data[at + 6 : key_end].decode("utf-16-le")
            value_at = (key_end + 2 + 3) & ~3
            if depth == 3 and kind == 1:
                text = data[value_at : value_at + 2 * value_length].decode("utf-16-le")
                out[key] = text.rstrip("\0")
            elif depth < 3:
                children = value_at + (value_length if kind == 0 else 2 * value_length)
                block((children + 3) & ~3, at + length, depth + 1)
            at = (at + length + 3) & ~3

    block(0, len(data), 0)
    return out


def main(path):
    with open(path, "rb") as f:
        image = f.read()
    pe = struct.unpack_from("<I", image, 0x3C)[0]
    print(f"TimeDateStamp={struct.unpack_from('<I', image, pe + 8)[0]}")
    rsrc = [s for s in sections(image) if s[0] == ".rsrc"]
    if not rsrc:
        print(f"{path}: no resources", file=sys.stderr)
        return 1
    _, va, raw, _ = rsrc[0]
    manifest = ""
    for key, data in leaves(image, raw, va):
        if key[0] == RT_VERSION:
            for name, value in sorted(version_strings(data).items()):
                print(f"{name}={value}")
        elif key[0] == RT_MANIFEST:
            manifest = data.decode("utf-8")
    print("manifest:")
    print(manifest)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
