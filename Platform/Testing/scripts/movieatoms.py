"""Walks the atoms of a QuickTime-format file with nothing but the standard library, so that
tests check what our writer produced independently of our own reader."""
import struct


def atoms(data, start, end):
    """Yields (type, body start, end) of each atom in data[start:end]; raises ValueError for a
    size that does not fit."""
    pos = start
    while pos + 8 <= end:
        size, kind = struct.unpack(">I4s", data[pos:pos + 8])
        header = 8
        if size == 1:
            size = struct.unpack(">Q", data[pos + 8:pos + 16])[0]
            header = 16
        elif size == 0:
            size = end - pos
        if size < header or pos + size > end:
            raise ValueError("bad atom size at %d" % pos)
        yield kind, pos + header, pos + size
        pos += size
