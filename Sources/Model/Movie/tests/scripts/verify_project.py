#!/usr/bin/env python3
"""Reads a project file with nothing but the standard library and prints what it finds as JSON:
the movie and track headers, the capture track's sample description, the edit lists, the
frames' bytes (as MD5, in play order) and the settings dictionary decoded with plistlib."""
import hashlib
import json
import plistlib
import struct
import os
import sys

# The shared atom walker lives with the test support of the platform layer.
ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "..")
sys.path.insert(0, os.path.join(ROOT, "Platform", "Testing", "scripts"))
from movieatoms import atoms  # noqa: E402

CONTAINERS = {b"moov", b"trak", b"mdia", b"minf", b"stbl", b"edts", b"udta", b"dinf"}


def child(data, start, end, kind):
    for k, s, e in atoms(data, start, end):
        if k == kind:
            return s, e
    return None


def resolve(objects, value, depth=0):
    if depth > 64:
        raise ValueError("too deep")
    if isinstance(value, plistlib.UID):
        value = objects[value.data]
    if isinstance(value, dict) and "NS.keys" in value:
        keys = [resolve(objects, k, depth + 1) for k in value["NS.keys"]]
        vals = [resolve(objects, v, depth + 1) for v in value["NS.objects"]]
        return dict(zip(keys, vals))
    if isinstance(value, dict) and "NS.objects" in value:
        return [resolve(objects, v, depth + 1) for v in value["NS.objects"]]
    if isinstance(value, dict) and "NS.string" in value:
        return value["NS.string"]
    if value == "$null":
        return None
    return value


def main(path):
    data = open(path, "rb").read()
    moov = None
    for kind, s, e in atoms(data, 0, len(data)):
        if kind == b"moov":
            moov = (s, e)
    out = {"tracks": []}
    mvhd = child(data, *moov, b"mvhd")
    ver = data[mvhd[0]]
    out["movie_time_scale"] = struct.unpack(">I", data[mvhd[0] + (20 if ver else 12):][:4])[0]
    for kind, s, e in atoms(data, *moov):
        if kind == b"udta":
            for k, us, ue in atoms(data, s, e):
                if k == b"DXaa":
                    dxaa = data[us:ue]
                    out["dxaa_length"] = len(dxaa)
                    archive = plistlib.loads(dxaa)
                    objects = archive["$objects"]
                    out["settings"] = resolve(objects, archive["$top"]["root"])
                elif k == b"DXab":
                    out["dxab"] = struct.unpack(">i", data[us:us + 4])[0]
                elif k == b"\xa9swr":
                    out["software"] = data[us:ue].decode("latin-1")
        if kind != b"trak":
            continue
        t = {}
        tkhd = child(data, s, e, b"tkhd")
        v = data[tkhd[0]]
        flags = struct.unpack(">I", data[tkhd[0]:tkhd[0] + 4])[0] & 0xFFFFFF
        t["enabled"] = bool(flags & 1)
        id_off = tkhd[0] + (20 if v else 12)
        t["id"] = struct.unpack(">I", data[id_off:id_off + 4])[0]
        layer_off = tkhd[0] + (4 + 8 * 2 + 4 + 4 + 8 + 8 if v else 4 + 4 * 2 + 4 + 4 + 4 + 8)
        t["layer"] = struct.unpack(">h", data[layer_off:layer_off + 2])[0]
        mdia = child(data, s, e, b"mdia")
        mdhd = child(data, *mdia, b"mdhd")
        mv = data[mdhd[0]]
        t["media_time_scale"] = struct.unpack(">I", data[mdhd[0] + (20 if mv else 12):][:4])[0]
        hdlr = child(data, *mdia, b"hdlr")
        t["handler"] = data[hdlr[0] + 8:hdlr[0] + 12].decode("latin-1")
        edits = []
        edts = child(data, s, e, b"edts")
        if edts:
            elst = child(data, *edts, b"elst")
            ev = data[elst[0]]
            n = struct.unpack(">I", data[elst[0] + 4:elst[0] + 8])[0]
            p = elst[0] + 8
            for _ in range(n):
                if ev:
                    dur, mt = struct.unpack(">Qq", data[p:p + 16])
                    p += 16
                else:
                    dur, mt = struct.unpack(">Ii", data[p:p + 8])
                    p += 8
                rate = struct.unpack(">i", data[p:p + 4])[0]
                p += 4
                edits.append((dur, mt, rate))
        t["edits"] = edits
        minf = child(data, *mdia, b"minf")
        stbl = child(data, *minf, b"stbl")
        stsd = child(data, *stbl, b"stsd")
        entry = stsd[0] + 8
        size, fmt = struct.unpack(">I4s", data[entry:entry + 8])
        t["format"] = fmt.decode("latin-1")
        if t["handler"] == "vide":
            body = data[entry + 16:entry + size]
            t["stsd_size"] = size
            (ver2, rev, vendor, tq, sq, w, h, hr, vr, dsz, fc) = struct.unpack(">hhIIIHHIIIH", body[:34])
            t["desc"] = {"version": ver2, "spatial_quality": sq, "width": w, "height": h, "hres": hr,
                         "data_size": dsz, "frame_count": fc,
                         "depth": struct.unpack(">h", body[66:68])[0],
                         "ctab": struct.unpack(">h", body[68:70])[0]}
            ext = {}
            for k, es, ee in atoms(body, 70, len(body)):
                ext[k.decode("latin-1")] = body[es:ee].hex()
            t["extensions"] = ext
            if fmt == b"raw ":
                t["frame_md5"] = frames(data, stbl, edits, t["media_time_scale"], out["movie_time_scale"])
        out["tracks"].append(t)
    print(json.dumps(out, default=str))


def frames(data, stbl, edits, media_scale, movie_scale):
    """The MD5 of every 100-unit frame the edit list plays, in order."""
    s, e = stbl
    stsz = child(data, s, e, b"stsz")
    fixed, count = struct.unpack(">II", data[stsz[0] + 4:stsz[0] + 12])
    sizes = [fixed] * count if fixed else list(struct.unpack(">%dI" % count, data[stsz[0] + 12:stsz[0] + 12 + 4 * count]))
    stts = child(data, s, e, b"stts")
    n = struct.unpack(">I", data[stts[0] + 4:stts[0] + 8])[0]
    durations = []
    for i in range(n):
        c, d = struct.unpack(">II", data[stts[0] + 8 + 8 * i:stts[0] + 16 + 8 * i])
        durations += [d] * c
    co = child(data, s, e, b"co64")
    if co:
        nc = struct.unpack(">I", data[co[0] + 4:co[0] + 8])[0]
        chunks = list(struct.unpack(">%dQ" % nc, data[co[0] + 8:co[0] + 8 + 8 * nc]))
    else:
        co = child(data, s, e, b"stco")
        nc = struct.unpack(">I", data[co[0] + 4:co[0] + 8])[0]
        chunks = list(struct.unpack(">%dI" % nc, data[co[0] + 8:co[0] + 8 + 4 * nc]))
    stsc = child(data, s, e, b"stsc")
    ns = struct.unpack(">I", data[stsc[0] + 4:stsc[0] + 8])[0]
    runs = [struct.unpack(">III", data[stsc[0] + 8 + 12 * i:stsc[0] + 20 + 12 * i]) for i in range(ns)]
    offsets = []
    for ci in range(len(chunks)):
        per = 0
        for first, spc, _ in runs:
            if first - 1 <= ci:
                per = spc
        off = chunks[ci]
        for _ in range(per):
            offsets.append(off)
            off += sizes[len(offsets) - 1]
    starts = []
    t = 0
    for d in durations:
        starts.append(t)
        t += d
    result = []
    for dur, mt, rate in edits:
        if mt < 0:
            continue
        mdur = dur * media_scale // movie_scale
        pos = 0
        while pos < mdur:
            target = mt + pos
            idx = max(i for i in range(len(starts)) if starts[i] <= target)
            result.append(hashlib.md5(data[offsets[idx]:offsets[idx] + sizes[idx]]).hexdigest())
            pos += 100 * media_scale // movie_scale
    return result


if __name__ == "__main__":
    main(sys.argv[1])
