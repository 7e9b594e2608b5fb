#!/usr/bin/env python3
"""Prints the movie user-data items and the 'pasp' extensions of a QuickTime-format file.

One line per finding:
  udta <type as 8 hex digits> <item bytes as hex>
  pasp <horizontal spacing> <vertical spacing>
Written without any media library, so that it checks the file layout independently."""
import os
import struct
import sys

# The shared atom walker lives with the test support of the platform layer.
ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..")
sys.path.insert(0, os.path.join(ROOT, "Platform", "Testing", "scripts"))
from movieatoms import atoms  # noqa: E402

CONTAINERS = {b"moov", b"trak", b"mdia", b"minf", b"stbl"}


def walk(data, start, end, in_movie):
    for kind, body, stop in atoms(data, start, end):
        if kind in CONTAINERS:
            walk(data, body, stop, kind == b"moov")
        elif kind == b"udta" and in_movie:
            for item, ibody, istop in atoms(data, body, stop):
                if item == b"\0\0\0\0":
                    continue
                print("udta %08x %s" % (struct.unpack(">I", item)[0], data[ibody:istop].hex()))
        elif kind == b"stsd":
            count = struct.unpack(">I", data[body + 4:body + 8])[0]
            pos = body + 8
            for _ in range(count):
                size, fmt = struct.unpack(">I4s", data[pos:pos + 8])
                if fmt != b"tmcd" and size > 86:
                    for ext, ebody, estop in atoms(data, pos + 86, pos + size):
                        if ext == b"pasp":
                            print("pasp %d %d" % struct.unpack(">II", data[ebody:ebody + 8]))
                pos += size


def main():
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    walk(data, 0, len(data), False)


if __name__ == "__main__":
    main()
