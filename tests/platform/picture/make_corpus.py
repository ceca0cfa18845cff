#!/usr/bin/env python3

# SPDX-FileCopyrightText: 2026 The Krimpo developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""Writes the seed bitmaps for the picture-load fuzzer and the replay test.

Every header kind the Windows bitmap format has (core 12, info 40, V4 108, V5 124), every
depth, RLE4 and RLE8, bit fields, top-down rows, and broken files: cut short, forged
dimensions, impossible fields. Run from anywhere; rewrites tests/platform/picture/corpus/ and its
EXPECTED list:

    <file> picture <width> <height>    decodes to the test pattern (see Pattern below)
    <file> any                         must only end as a picture or one of the error texts

The pictures are tiny so that the fuzzer's mutations stay fast.
"""

import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus")

# Colours with components of 0 or 255 only: exact in every depth, 16-bit included.
COLOURS = [
    (0, 0, 0), (255, 0, 0), (0, 255, 0), (0, 0, 255),
    (255, 255, 0), (0, 255, 255), (255, 0, 255), (255, 255, 255),
]

W, H = 5, 3  # odd width: every row needs padding


def pattern(x, y, n):
    """Palette index of pixel (x, y), row 0 at the top; the replay test computes the same."""
    return (x + 2 * y) % n


def file_header(size, offset):
    return b"BM" + struct.pack("<IHHI", size, 0, 0, offset)


def info_header(size, w, h, bpp, compression=0, image_size=0, colours_used=0, masks=None):
    body = struct.pack("<iiHHIIiiII", w, h, 1, bpp, compression, image_size, 2835, 2835,
                       colours_used, 0)
    head = struct.pack("<I", size) + body
    if size >= 108:
        r, g, b, a = masks or (0, 0, 0, 0)
        head += struct.pack("<IIII", r, g, b, a)
        head += b"sRGB"[::-1]  # LCS_sRGB, stored little-endian
        head += b"\0" * 36  # endpoints
        head += b"\0" * 12  # gamma
    if size >= 124:
        head += struct.pack("<IIII", 4, 0, 0, 0)  # intent, profile data, profile size, reserved
    assert len(head) == size, (len(head), size)
    return head


def core_header(w, h, bpp):
    return struct.pack("<IHHHH", 12, w, h, 1, bpp)


def palette(n, triple=False, entries=None):
    """n colours (two: black and white), padded with black to the given number of entries."""
    colours = [COLOURS[0], COLOURS[7]] if n == 2 else COLOURS[:n]
    colours += [COLOURS[0]] * ((entries or n) - n)
    out = b""
    for r, g, b in colours:
        out += bytes([b, g, r]) if triple else bytes([b, g, r, 0])
    return out


def pad(row):
    return row + b"\0" * (-len(row) % 4)


def indexed_rows(w, h, bpp, n, top_down=False):
    rows = []
    for y in range(h):
        bits = "".join(format(pattern(x, y, n), "0%db" % bpp) for x in range(w))
        bits += "0" * (-len(bits) % 8)
        rows.append(pad(int(bits, 2).to_bytes(len(bits) // 8, "big") if bits else b""))
    return b"".join(rows if top_down else reversed(rows))


def direct_rows(w, h, encode, top_down=False):
    rows = []
    for y in range(h):
        rows.append(pad(b"".join(encode(COLOURS[pattern(x, y, len(COLOURS))]) for x in range(w))))
    return b"".join(rows if top_down else reversed(rows))


def bgr24(c):
    return bytes([c[2], c[1], c[0]])


def bgra32(c):
    return bytes([c[2], c[1], c[0], 255])


def rgb555(c):
    r, g, b = (v >> 3 for v in c)
    return struct.pack("<H", (r << 10) | (g << 5) | b)


def rgb565(c):
    r, g, b = c[0] >> 3, c[1] >> 2, c[2] >> 3
    return struct.pack("<H", (r << 11) | (g << 5) | b)


def rle8(w, h, n):
    out = b""
    for y in reversed(range(h)):
        idx = [pattern(x, y, n) for x in range(w)]
        if y % 2 == 0:  # encoded mode: runs of one
            for i in idx:
                out += bytes([1, i])
        else:  # absolute mode, padded to a word
            out += bytes([0, len(idx)]) + bytes(idx) + (b"\0" if len(idx) % 2 else b"")
        out += b"\0\0"
    return out + b"\0\1"


def rle4(w, h, n):
    out = b""
    for y in reversed(range(h)):
        idx = [pattern(x, y, n) for x in range(w)]
        if y % 2 == 0:
            for i in idx:
                out += bytes([1, i << 4])
        else:
            packed = bytes(((idx[i] << 4) | (idx[i + 1] if i + 1 < len(idx) else 0))
                           for i in range(0, len(idx), 2))
            out += bytes([0, len(idx)]) + packed + (b"\0" if len(packed) % 2 else b"")
        out += b"\0\0"
    return out + b"\0\1"


def bitmap(header, pal, pixels, extra=b""):
    offset = 14 + len(header) + len(extra) + len(pal)
    return file_header(offset + len(pixels), offset) + header + extra + pal + pixels


def good_files():
    files = {}
    for bpp, n in ((1, 2), (4, 8), (8, 8)):
        files["core12-%dbpp.bmp" % bpp] = bitmap(core_header(W, H, bpp),
                                                 palette(n, True, 1 << bpp),
                                                 indexed_rows(W, H, bpp, n))
        files["info40-%dbpp.bmp" % bpp] = bitmap(info_header(40, W, H, bpp, colours_used=n),
                                                 palette(n), indexed_rows(W, H, bpp, n))
    files["core12-24bpp.bmp"] = bitmap(core_header(W, H, 24), b"", direct_rows(W, H, bgr24))
    files["info40-16bpp.bmp"] = bitmap(info_header(40, W, H, 16), b"", direct_rows(W, H, rgb555))
    files["info40-24bpp.bmp"] = bitmap(info_header(40, W, H, 24), b"", direct_rows(W, H, bgr24))
    files["info40-32bpp.bmp"] = bitmap(info_header(40, W, H, 32), b"", direct_rows(W, H, bgra32))
    files["info40-24bpp-topdown.bmp"] = bitmap(info_header(40, W, -H, 24), b"",
                                               direct_rows(W, H, bgr24, top_down=True))
    files["info40-8bpp-topdown.bmp"] = bitmap(info_header(40, W, -H, 8, colours_used=8),
                                              palette(8), indexed_rows(W, H, 8, 8, top_down=True))
    r8 = rle8(W, H, 8)
    files["info40-rle8.bmp"] = bitmap(info_header(40, W, H, 8, 1, len(r8), 8), palette(8), r8)
    r4 = rle4(W, H, 8)
    files["info40-rle4.bmp"] = bitmap(info_header(40, W, H, 4, 2, len(r4), 8), palette(8), r4)
    masks565 = struct.pack("<III", 0xF800, 0x07E0, 0x001F)
    files["info40-bitfields16.bmp"] = bitmap(info_header(40, W, H, 16, 3), b"",
                                             direct_rows(W, H, rgb565), extra=masks565)
    masks32 = struct.pack("<III", 0x00FF0000, 0x0000FF00, 0x000000FF)
    files["info40-bitfields32.bmp"] = bitmap(info_header(40, W, H, 32, 3), b"",
                                             direct_rows(W, H, bgra32), extra=masks32)
    argb = (0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000)
    for size in (108, 124):
        files["v%d-24bpp.bmp" % (4 if size == 108 else 5)] = bitmap(
            info_header(size, W, H, 24), b"", direct_rows(W, H, bgr24))
        files["v%d-bitfields32.bmp" % (4 if size == 108 else 5)] = bitmap(
            info_header(size, W, H, 32, 3, masks=argb), b"", direct_rows(W, H, bgra32))
        files["v%d-8bpp-topdown.bmp" % (4 if size == 108 else 5)] = bitmap(
            info_header(size, W, -H, 8, colours_used=8), palette(8),
            indexed_rows(W, H, 8, 8, top_down=True))
    files["v4-bitfields16.bmp"] = bitmap(
        info_header(108, W, H, 16, 3, masks=(0xF800, 0x07E0, 0x001F, 0)), b"",
        direct_rows(W, H, rgb565))
    return files


def with_field(data, offset, fmt, value):
    b = bytearray(data)
    struct.pack_into(fmt, b, offset, value)
    return bytes(b)


def broken_files(good):
    files = {}
    base = good["info40-24bpp.bmp"]
    for cut in (2, 14, 17, 18, 30, 53, 54, 60, len(base) - 1):
        files["cut-info40-24bpp-%d.bmp" % cut] = base[:cut]
    files["cut-rle8-mid.bmp"] = good["info40-rle8.bmp"][:-6]
    files["cut-v5-header.bmp"] = good["v5-bitfields32.bmp"][:14 + 100]
    files["cut-core12-palette.bmp"] = good["core12-8bpp.bmp"][:14 + 12 + 5]
    # Forged dimensions (width at 18, height at 22, both int32 in the info header).
    for name, w, h in (("huge", 100000, 100000), ("wide", 0x7FFFFFFF, 1), ("tall", 1, -0x80000000),
                       ("negative-width", -5, 3), ("zero", 0, 0), ("over-limit", 8193, 8193)):
        files["dims-%s.bmp" % name] = with_field(with_field(base, 18, "<i", w), 22, "<i", h)
    files["dims-core12-max.bmp"] = with_field(with_field(good["core12-24bpp.bmp"], 18, "<H", 0xFFFF),
                                              20, "<H", 0xFFFF)
    # Impossible fields.
    files["bad-bpp0.bmp"] = with_field(base, 28, "<H", 0)
    files["bad-bpp7.bmp"] = with_field(base, 28, "<H", 7)
    files["bad-bpp64.bmp"] = with_field(base, 28, "<H", 64)
    files["bad-compression.bmp"] = with_field(base, 30, "<I", 99)
    files["bad-rle8-on-24bpp.bmp"] = with_field(base, 30, "<I", 1)
    files["bad-header-size.bmp"] = with_field(base, 14, "<I", 0xFFFFFFF0)
    files["bad-header-size-41.bmp"] = with_field(base, 14, "<I", 41)
    files["bad-offset-past-end.bmp"] = with_field(base, 10, "<I", 0x7FFFFFFF)
    files["bad-colours-used.bmp"] = with_field(good["info40-8bpp.bmp"], 46, "<I", 0x40000000)
    files["bad-planes.bmp"] = with_field(base, 26, "<H", 9)
    files["bad-zero-masks.bmp"] = good["info40-bitfields32.bmp"][:54] + b"\0" * 12 + \
        good["info40-bitfields32.bmp"][66:]
    # RLE runs and deltas that leave the picture.
    pal = palette(8)
    runaway = b"\xff\x01" * 8 + b"\0\2\xff\xff" + b"\0\x40" + b"\1" * 64 + b"\0\1"
    files["bad-rle8-overrun.bmp"] = bitmap(info_header(40, W, H, 8, 1, len(runaway), 8), pal,
                                           runaway)
    files["bad-rle4-overrun.bmp"] = bitmap(info_header(40, W, H, 4, 2, len(runaway), 8), pal,
                                           runaway)
    files["bad-rle8-no-end.bmp"] = bitmap(info_header(40, W, H, 8, 1, 4, 8), pal, b"\x01\x02" * 2)
    files["not-a-bitmap.bmp"] = b"GIF89a" + b"\0" * 40
    files["magic-only.bmp"] = b"BM" + b"\0" * 16
    return files


def main():
    os.makedirs(OUT, exist_ok=True)
    for name in os.listdir(OUT):
        os.remove(os.path.join(OUT, name))
    good = good_files()
    broken = broken_files(good)
    lines = []
    for name, data in sorted(good.items()):
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)
        lines.append("%s picture %d %d" % (name, W, H))
    for name, data in sorted(broken.items()):
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)
        lines.append("%s any" % name)
    with open(os.path.join(OUT, "EXPECTED"), "w") as f:
        f.write("\n".join(lines) + "\n")
    print("%d files in %s" % (len(lines), OUT), file=sys.stderr)


if __name__ == "__main__":
    main()
