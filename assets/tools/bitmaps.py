#!/usr/bin/python3

# SPDX-FileCopyrightText: 2026 The Krimpo developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""Renders the SVG sources in assets/src and writes the window's pictures (assets/form) and
the dial pictures (assets/data).

The program wants old-style palettised BMPs on exact background colours, so every picture
goes: SVG -> RGBA (rsvg-convert) -> background snapped to its exact colour -> palette ->
BMP. The same sources and the same rsvg-convert give the same bytes on every run.
"""

import os
import shutil
import subprocess
import sys
import tempfile

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import imageio  # noqa: E402

ASSETS = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
SRC = os.path.join(ASSETS, "src")
FORM = os.path.join(ASSETS, "form")
DATA = os.path.join(ASSETS, "data")

YELLOW = (255, 255, 0)
OLIVE = (128, 128, 0)
DARK_OLIVE = (132, 132, 0)
BANNER_SHADOW = (247, 247, 0)

# The sixteen colours of the classic VGA palette; the small button pictures and the icon
# are drawn in exactly these.
VGA16 = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]

# Below this coverage a pixel counts as background: rsvg leaves a few nearly transparent
# pixels around curves, and they would turn into off-yellow specks.
MIN_ALPHA = 16


def render(svg, width, height, css=None):
    args = ["rsvg-convert", "-w", str(width), "-h", str(height)]
    with tempfile.TemporaryDirectory() as tmp:
        if css:
            path = os.path.join(tmp, "style.css")
            with open(path, "w") as f:
                f.write(css)
            args += ["-s", path]
        out = subprocess.run(args + [os.path.join(SRC, svg)], check=True, capture_output=True)
    rgba = imageio.read_png(out.stdout)
    if rgba.shape[:2] != (height, width):
        raise SystemExit(f"{svg}: rendered {rgba.shape[1]}x{rgba.shape[0]}")
    return rgba


def flatten(rgba, background):
    """Composites onto the background; returns RGB and the mask of pure background."""
    a = rgba[..., 3:4].astype(np.float64) / 255.0
    bg = np.array(background, dtype=np.float64)
    rgb = np.rint(rgba[..., :3] * a + bg * (1.0 - a)).astype(np.int32)
    is_bg = rgba[..., 3] < MIN_ALPHA
    rgb[is_bg] = background
    return rgb, is_bg


# --- palette for the 8 bpp pictures ---------------------------------------------------------

WEIGHT = np.array([3.0, 4.0, 2.0])  # rough eye sensitivity to R, G, B differences


def _median_cut(colors, counts, k):
    boxes = [np.arange(len(colors))]
    while len(boxes) < k:
        # Split the box with the largest weighted spread; ties go to the first, so the
        # result does not depend on anything but the input.
        best, best_score, best_axis = None, 0.0, 0
        for i, b in enumerate(boxes):
            if len(b) < 2:
                continue
            c = colors[b]
            spread = (c.max(axis=0) - c.min(axis=0)) * WEIGHT
            axis = int(np.argmax(spread))
            score = spread[axis] * np.sqrt(counts[b].sum())
            if score > best_score:
                best, best_score, best_axis = i, score, axis
        if best is None:
            break
        b = boxes.pop(best)
        order = b[np.argsort(colors[b, best_axis], kind="stable")]
        cum = np.cumsum(counts[order])
        cut = int(np.searchsorted(cum, cum[-1] / 2.0)) + 1
        cut = min(max(cut, 1), len(order) - 1)
        boxes[best:best] = [order[:cut], order[cut:]]
    return np.array([np.average(colors[b], axis=0, weights=counts[b]) for b in boxes])


def _nearest(colors, palette):
    d = (((colors[:, None, :] - palette[None, :, :]) ** 2) * WEIGHT).sum(axis=2)
    return np.argmin(d, axis=1)


def make_palette(images, masks, reserved, size=256):
    """A palette for the non-background pixels of the images, reserved colours first."""
    px = np.concatenate([im[~m] for im, m in zip(images, masks)]).astype(np.float64)
    colors, counts = np.unique(px, axis=0, return_counts=True)
    free = size - len(reserved)
    res = np.array(reserved, dtype=np.float64)
    keep = ~(colors[:, None, :] == res[None]).all(axis=2).any(axis=1)
    colors, counts = colors[keep], counts[keep].astype(np.float64)
    if len(colors) <= free:
        pal = colors
    else:
        pal = _median_cut(colors, counts, free)
        for _ in range(8):  # a few k-means rounds tighten the boxes' averages
            idx = _nearest(colors, pal)
            for j in range(len(pal)):
                sel = idx == j
                if sel.any():
                    pal[j] = np.average(colors[sel], axis=0, weights=counts[sel])
    pal = np.clip(np.rint(pal), 0, 255).astype(np.int32)
    full = np.zeros((size, 3), dtype=np.int32)
    full[:len(reserved)] = reserved
    full[len(reserved):len(reserved) + len(pal)] = pal
    return full, len(reserved) + len(pal)


def map_to_palette(rgb, is_bg, palette, used, bg_index=0):
    flat = rgb.reshape(-1, 3).astype(np.float64)
    idx = _nearest(flat, palette[:used].astype(np.float64)).reshape(rgb.shape[:2])
    idx[is_bg] = bg_index
    return idx


# --- the pictures ---------------------------------------------------------------------------

def vga_indices(svg, rgb, opaque):
    """Pixel-drawn pictures use the VGA colours only; anything else is a drawing mistake."""
    pal = np.array(VGA16)
    match = (rgb[:, :, None, :] == pal[None, None]).all(axis=3)
    bad = opaque & ~match.any(axis=2)
    if bad.any():
        y, x = np.argwhere(bad)[0]
        raise SystemExit(f"{svg}: colour {tuple(rgb[y, x])} at {x},{y} is not a VGA colour")
    return np.argmax(match, axis=2)


def button(svg, out, width, height, bpp, background):
    """A button's picture: two frames side by side on the colour the program keys out."""
    rgba = render(svg, width, height)
    rgb = rgba[..., :3].astype(np.int32)
    if (rgba[..., 3] != 255).any() or tuple(rgb[-1, 0]) != background:
        raise SystemExit(f"{svg}: must be opaque with the background at the bottom left")
    path = os.path.join(FORM, out)
    if bpp == 24:
        imageio.write_bmp(path, rgb, 24)
    else:
        imageio.write_bmp(path, vga_indices(svg, rgb, np.ones(rgb.shape[:2], bool)), bpp, VGA16)


def dials():
    """The blank dial and the ten digits share one palette, so they sit together."""
    variants = [("x", "")] + [(f"N{d}", f"#d{d} {{ display: inline }}") for d in range(10)]
    rendered = {name: flatten(render("dial.svg", 86, 111, css), YELLOW) for name, css in variants}
    palette, used = make_palette([r[0] for r in rendered.values()],
                                 [r[1] for r in rendered.values()], [YELLOW])
    for name, (rgb, is_bg) in rendered.items():
        idx = map_to_palette(rgb, is_bg, palette, used)
        imageio.write_bmp(os.path.join(DATA, name + ".bmp"), idx, 8, palette)
    shutil.copyfile(os.path.join(DATA, "N6.bmp"), os.path.join(FORM, "plate.bmp"))


def single_8bpp(svg, out, width, height, reserved=(YELLOW,), fix=None):
    rgb, is_bg = flatten(render(svg, width, height), YELLOW)
    if fix:
        fix(rgb, is_bg)
    palette, used = make_palette([rgb], [is_bg], list(reserved))
    idx = map_to_palette(rgb, is_bg, palette, used)
    imageio.write_bmp(os.path.join(FORM, out), idx, 8, palette)


def banner_edge(rgb, is_bg):
    """The window cuts the banner 12 columns from the right; only faint shadow may be there."""
    strip = rgb[:, 241:]
    ink = ~is_bg[:, 241:]
    if ink.any():
        c = strip[ink]
        # A shadow over yellow stays yellow-ish: red = green, hardly any blue.
        if (np.abs(c[:, 0] - c[:, 1]) > 2).any() or (c[:, 2] > 8).any() or (c[:, 0] < 200).any():
            raise SystemExit("banner.svg: letters reach into the cut-off columns")
    faint = ink & (strip[..., 0] >= 251)
    strip[faint] = YELLOW
    is_bg[:, 241:] |= faint
    strip[ink & ~faint] = BANNER_SHADOW
    rgb[:, 241:] = strip


def icon():
    svg = "krimpo.svg"
    for size in (48, 64, 128, 256):
        imageio.write_png(os.path.join(FORM, f"krimpo-{size}.png"), render(svg, size, size))
    shutil.copyfile(os.path.join(SRC, svg), os.path.join(FORM, svg))
    # The 16-colour icon is drawn pixel by pixel on its own; a 32 px rendering of the
    # large picture blurs the pips into grey mud.
    rgba = render("krimpo-32.svg", 32, 32)
    transparent = rgba[..., 3] < 128
    idx = vga_indices("krimpo-32.svg", rgba[..., :3].astype(np.int32), ~transparent)
    imageio.write_ico(os.path.join(FORM, "krimpo.ico"), idx, VGA16, transparent)


def main():
    os.makedirs(FORM, exist_ok=True)
    os.makedirs(DATA, exist_ok=True)
    dials()
    single_8bpp("hostess.svg", "hostess.bmp", 98, 249)
    single_8bpp("banner.svg", "banner.bmp", 253, 86, reserved=(YELLOW, BANNER_SHADOW),
                fix=banner_edge)
    button("bulb.svg", "bulb.bmp", 32, 16, 4, OLIVE)
    button("door.svg", "door.bmp", 36, 18, 24, DARK_OLIVE)
    button("help.svg", "help.bmp", 36, 18, 4, OLIVE)
    icon()


if __name__ == "__main__":
    main()
