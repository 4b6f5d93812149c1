#!/usr/bin/env python3
"""Reads a menu from a screenshot with tesseract, where the toolkit that drew it tells no
accessibility client about it (Qt leaves open menus out of its objects): the lines of text in
AREA of SCREENSHOT, in atspi-menu.py's form, with the place of each line on the screen:

    application ocr
    item X Y W H 1 LABEL

A line's leading marks that are no word (what the item's picture reads as) are left out, and so
are lines of fewer than two letters (a separator read as marks). Whether
an item is enabled cannot be read: each is given as 1. Exits 1 when no line is read.

Usage: ocr-menu.py SCREENSHOT X Y W H"""

import os
import subprocess
import sys
import tempfile

SCALE = 3  # tesseract reads small menu text best enlarged


def main():
    shot, x, y, w, h = sys.argv[1], *map(int, sys.argv[2:6])
    with tempfile.TemporaryDirectory() as folder:
        crop = os.path.join(folder, "menu.png")
        subprocess.run(["convert", shot, "-crop", f"{w}x{h}+{x}+{y}", "+repage",
                        "-resize", f"{SCALE * 100}%", "-colorspace", "gray", crop], check=True)
        tsv = subprocess.run(["tesseract", crop, "-", "--psm", "6", "tsv"], check=True,
                             capture_output=True, text=True).stdout
    lines = {}
    for row in tsv.splitlines()[1:]:
        cells = row.split("\t")
        if len(cells) < 12 or cells[0] != "5" or not cells[11].strip():
            continue
        key = tuple(int(c) for c in cells[2:5])
        left, top, width, height = (int(c) for c in cells[6:10])
        lines.setdefault(key, []).append((left, top, width, height, cells[11]))
    out = []
    for words in lines.values():
        # Leading marks that are no word: the item's picture read as text.
        while words and (len(words[0][4]) <= 2 and not words[0][4].isalpha()):
            words = words[1:]
        label = " ".join(word[4] for word in words)
        if sum(c.isalpha() for c in label) < 2:
            continue  # a separator or a picture read as marks
        left = min(word[0] for word in words)
        top = min(word[1] for word in words)
        right = max(word[0] + word[2] for word in words)
        bottom = max(word[1] + word[3] for word in words)
        out.append((top, f"item {x + left // SCALE} {y + top // SCALE} "
                         f"{(right - left) // SCALE} {(bottom - top) // SCALE} 1 {label}"))
    if not out:
        return 1
    print("application ocr")
    for _, line in sorted(out):
        print(line)
    return 0


if __name__ == "__main__":
    sys.exit(main())
