#!/usr/bin/python3

# SPDX-FileCopyrightText: 2026 The Krimpo developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""Lays every generated picture out on one PNG for review, at 100 % and enlarged.

Reads the written files back (not the SVGs), so the sheet shows what the game will show.
Usage: contact_sheet.py [OUTPUT.png]; default build/contact-sheet.png.
"""

import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import imageio  # noqa: E402

ASSETS = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
ROOT = os.path.dirname(ASSETS)
GAP = 8
SHEET_BG = (96, 104, 112)


def pictures():
    form = os.path.join(ASSETS, "form")
    data = os.path.join(ASSETS, "data")
    # (pictures, enlargement): the small button pictures need a bigger one to be judged
    return [
        ([os.path.join(form, n) for n in ("banner.bmp", "hostess.bmp", "plate.bmp")], 2),
        ([os.path.join(data, "x.bmp")] + [os.path.join(data, f"N{d}.bmp") for d in range(10)], 2),
        ([os.path.join(form, n) for n in ("bulb.bmp", "door.bmp", "help.bmp", "krimpo.ico")], 8),
        ([os.path.join(form, n) for n in ("krimpo-48.png", "krimpo-64.png", "krimpo-128.png",
                                          "krimpo-256.png")], 1),
    ]


def load(path):
    if path.endswith(".bmp"):
        rgb = imageio.read_bmp(path)
        return np.concatenate([rgb, np.full(rgb.shape[:2] + (1,), 255, np.uint8)], axis=2)
    if path.endswith(".png"):
        return imageio.read_png(open(path, "rb").read())
    if path.endswith(".ico"):
        return read_ico(path)
    raise ValueError(path)


def read_ico(path):
    data = open(path, "rb").read()
    offset = int.from_bytes(data[18:22], "little")
    w = data[6]
    pal = np.frombuffer(data, np.uint8, 64, offset + 40).reshape(16, 4)[:, 2::-1]
    xor_at = offset + 40 + 64
    and_at = xor_at + w * w // 2
    out = np.zeros((w, w, 4), np.uint8)
    for y in range(w):
        row = np.frombuffer(data, np.uint8, w // 2, xor_at + (w - 1 - y) * (w // 2))
        idx = np.empty(w, np.uint8)
        idx[0::2], idx[1::2] = row >> 4, row & 15
        mask = np.unpackbits(np.frombuffer(data, np.uint8, 4, and_at + (w - 1 - y) * 4))[:w]
        out[y, :, :3] = pal[idx]
        out[y, :, 3] = np.where(mask == 1, 0, 255)
    return out


def zoom(img, k):
    return img.repeat(k, axis=0).repeat(k, axis=1)


def compose(rows):
    """Each row at 100 % and then enlarged, each picture over the sheet colour."""
    strips = []
    for row, k in rows:
        for scale in sorted({1, k}):
            imgs = [zoom(load(p), scale) for p in row]
            h = max(i.shape[0] for i in imgs)
            w = sum(i.shape[1] for i in imgs) + GAP * (len(imgs) + 1)
            strip = np.zeros((h + 2 * GAP, w, 3), np.float64)
            strip[:] = SHEET_BG
            x = GAP
            for i in imgs:
                a = i[..., 3:4] / 255.0
                region = strip[GAP:GAP + i.shape[0], x:x + i.shape[1]]
                region[:] = i[..., :3] * a + region * (1 - a)
                x += i.shape[1] + GAP
            strips.append(strip)
    width = max(s.shape[1] for s in strips)
    sheet = np.zeros((sum(s.shape[0] for s in strips), width, 4), np.uint8)
    sheet[..., :3] = SHEET_BG
    sheet[..., 3] = 255
    y = 0
    for s in strips:
        sheet[y:y + s.shape[0], :s.shape[1], :3] = np.rint(s).astype(np.uint8)
        y += s.shape[0]
    return sheet


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "contact-sheet.png")
    os.makedirs(os.path.dirname(out), exist_ok=True)
    imageio.write_png(out, compose(pictures()))
    print(out)


if __name__ == "__main__":
    main()
