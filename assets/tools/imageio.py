# SPDX-FileCopyrightText: 2026 The Krimpo developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""Small readers and writers for the image formats the media tools handle.

Only what the tools need: 8-bit PNG (read: grey/RGB/RGBA, non-interlaced; write: RGBA),
uncompressed Windows BMP (read and write at 4, 8 and 24 bpp) and a one-image ICO.
Everything is written byte for byte the same on every run.
"""

import struct
import zlib

import numpy as np

PNG_MAGIC = b"\x89PNG\r\n\x1a\n"


def _unfilter(raw, width, height, bpp):
    stride = width * bpp
    out = np.zeros((height, stride), dtype=np.uint8)
    prev = np.zeros(stride, dtype=np.int32)
    pos = 0
    for y in range(height):
        ftype = raw[pos]
        line = np.frombuffer(raw, dtype=np.uint8, count=stride, offset=pos + 1).astype(np.int32)
        pos += stride + 1
        if ftype == 0:
            cur = line
        elif ftype == 2:
            cur = (line + prev) & 0xFF
        elif ftype in (1, 3, 4):
            # These depend on the pixel just decoded, so they go byte by byte.
            cur = np.zeros(stride, dtype=np.int32)
            for i in range(stride):
                a = cur[i - bpp] if i >= bpp else 0
                b = prev[i]
                if ftype == 1:
                    pred = a
                elif ftype == 3:
                    pred = (a + b) >> 1
                else:
                    c = prev[i - bpp] if i >= bpp else 0
                    p = a + b - c
                    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                    pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                cur[i] = (line[i] + pred) & 0xFF
        else:
            raise ValueError(f"bad PNG filter {ftype}")
        out[y] = cur
        prev = cur
    return out


def read_png(data):
    """Returns an H x W x 4 uint8 array (straight, not premultiplied, alpha)."""
    if data[:8] != PNG_MAGIC:
        raise ValueError("not a PNG")
    pos = 8
    idat = b""
    width = height = ctype = None
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, ctype, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or interlace != 0 or ctype not in (0, 2, 4, 6):
                raise ValueError("unsupported PNG flavour")
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    channels = {0: 1, 2: 3, 4: 2, 6: 4}[ctype]
    px = _unfilter(zlib.decompress(idat), width, height, channels).reshape(height, width, channels)
    if channels == 4:
        return px.copy()
    rgba = np.full((height, width, 4), 255, dtype=np.uint8)
    if channels == 3:
        rgba[..., :3] = px
    elif channels == 1:
        rgba[..., :3] = px
    else:
        rgba[..., :3] = px[..., :1]
        rgba[..., 3] = px[..., 1]
    return rgba


def write_png(path, rgba):
    h, w, _ = rgba.shape
    raw = b"".join(b"\x00" + rgba[y].tobytes() for y in range(h))

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    with open(path, "wb") as f:
        f.write(PNG_MAGIC)
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def _pack_rows(indices, bpp):
    """Bottom-up rows of palette indices (or BGR triplets), each padded to 4 bytes."""
    h = indices.shape[0]
    rows = []
    for y in range(h - 1, -1, -1):
        row = indices[y]
        if bpp == 24:
            b = row[:, ::-1].astype(np.uint8).tobytes()
        elif bpp == 8:
            b = row.astype(np.uint8).tobytes()
        elif bpp == 4:
            r = row.astype(np.uint8)
            if len(r) % 2:
                r = np.append(r, 0)
            b = ((r[0::2] << 4) | r[1::2]).astype(np.uint8).tobytes()
        elif bpp == 1:
            r = row.astype(np.uint8)
            pad = (-len(r)) % 8
            r = np.append(r, np.zeros(pad, dtype=np.uint8))
            b = np.packbits(r).tobytes()
        else:
            raise ValueError(bpp)
        rows.append(b + b"\x00" * ((-len(b)) % 4))
    return b"".join(rows)


def _palette_bytes(palette):
    return b"".join(bytes((int(b), int(g), int(r), 0)) for r, g, b in palette)


def write_bmp(path, pixels, bpp, palette=None):
    """pixels: H x W palette indices (4/8 bpp) or H x W x 3 RGB (24 bpp)."""
    h, w = pixels.shape[:2]
    pal = b"" if bpp == 24 else _palette_bytes(palette)
    if bpp != 24 and len(palette) != 1 << bpp:
        raise ValueError("palette must be full")
    bits = _pack_rows(pixels, bpp)
    offset = 14 + 40 + len(pal)
    header = struct.pack("<2sIHHI", b"BM", offset + len(bits), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, bpp, 0, len(bits), 2835, 2835,
                       0 if bpp == 24 else len(palette), 0)
    with open(path, "wb") as f:
        f.write(header + info + pal + bits)


def read_bmp(path):
    """Reads an uncompressed bottom-up BMP back to H x W x 3 RGB."""
    data = open(path, "rb").read()
    offset, = struct.unpack_from("<I", data, 10)
    _, w, h, _, bpp, comp, _, _, _, used, _ = struct.unpack_from("<IiiHHIIiiII", data, 14)
    if comp != 0 or h <= 0:
        raise ValueError("only uncompressed bottom-up BMPs")
    stride = ((w * bpp + 31) // 32) * 4
    if bpp <= 8:
        n = used or (1 << bpp)
        pal = np.frombuffer(data, dtype=np.uint8, count=4 * n, offset=54).reshape(n, 4)[:, 2::-1]
    out = np.zeros((h, w, 3), dtype=np.uint8)
    for y in range(h):
        row = np.frombuffer(data, dtype=np.uint8, count=stride, offset=offset + (h - 1 - y) * stride)
        if bpp == 24:
            out[y] = row[:w * 3].reshape(w, 3)[:, ::-1]
        elif bpp == 8:
            out[y] = pal[row[:w]]
        elif bpp == 4:
            idx = np.empty(stride * 2, dtype=np.uint8)
            idx[0::2], idx[1::2] = row >> 4, row & 15
            out[y] = pal[idx[:w]]
    return out


def write_ico(path, indices, palette, transparent):
    """One 4 bpp image with its AND mask; transparent is an H x W bool array."""
    h, w = indices.shape
    xor = _pack_rows(np.where(transparent, 0, indices), 4)
    andmask = _pack_rows(transparent.astype(np.uint8), 1)
    pal = _palette_bytes(palette)
    info = struct.pack("<IiiHHIIiiII", 40, w, 2 * h, 1, 4, 0, len(xor) + len(andmask), 0, 0, 0, 0)
    image = info + pal + xor + andmask
    entry = struct.pack("<BBBBHHII", w, h, 16, 0, 1, 4, len(image), 6 + 16)
    with open(path, "wb") as f:
        f.write(struct.pack("<HHH", 0, 1, 1) + entry + image)
