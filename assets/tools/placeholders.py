#!/usr/bin/env python3
"""Placeholder pictures and sprite sheets from a list.

Each line of the list names one picture:

    name  width  height  colour  [sheet]

  name    the file name the game asks for ("MainLayerBG.png"); may hold a
          folder ("ui/Button.png"); a name with spaces goes in double
          quotes ("Loading Wheel.png")
  width, height
          its size in pixels
  colour  #rrggbb or #rrggbbaa; the picture is filled with it and framed by
          a one-pixel border a little darker, so sizes show on screen
  sheet   optional: the picture becomes a frame of that sprite sheet
          instead of a file of its own; the sheet is written as
          "<sheet>.png" and "<sheet>.plist" (the "frames" + "metadata"
          layout, format 2, frames packed in rows, not rotated or trimmed)

Blank lines and lines starting with "#" are skipped.

    python3 assets/tools/placeholders.py LIST [--out DIR]

writes into DIR (default: the list's folder). Only the standard library is
used: PNGs are written with zlib and struct.
"""

import argparse
import os
import shlex
import struct
import sys
import zlib

PADDING = 2
SHEET_WIDTH = 1024


def parse_colour(text):
    text = text.lstrip("#")
    if len(text) not in (6, 8):
        raise ValueError("colour must be #rrggbb or #rrggbbaa: " + text)
    values = [int(text[i:i + 2], 16) for i in range(0, len(text), 2)]
    return tuple(values + [255] * (4 - len(values)))


def picture(width, height, colour):
    """Rows of RGBA bytes: the colour framed by a darker border."""
    r, g, b, a = colour
    edge = bytes((r * 3 // 4, g * 3 // 4, b * 3 // 4, a))
    fill = bytes((r, g, b, a))
    rows = []
    for y in range(height):
        if y in (0, height - 1):
            rows.append(edge * width)
        else:
            rows.append(edge + fill * max(width - 2, 0) + (edge if width > 1 else b""))
    return rows


def write_png(path, width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + row for row in rows)
    png = (b"\x89PNG\r\n\x1a\n"
           + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
           + chunk(b"IDAT", zlib.compress(raw, 9))
           + chunk(b"IEND", b""))
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    temporary = path + ".tmp"
    with open(temporary, "wb") as out:
        out.write(png)
    os.replace(temporary, path)


def pack(frames):
    """Shelf packing: (name, w, h, colour) -> positions and the sheet size."""
    x = y = shelf = 0
    placed = []
    total = sum(w + PADDING for _, w, _, _ in frames) + PADDING
    widest = max(w for _, w, _, _ in frames) + 2 * PADDING
    width = max(widest, min(SHEET_WIDTH, total))
    for name, w, h, colour in sorted(frames, key=lambda f: -f[2]):
        if x + w + PADDING > width and x > 0:
            x = 0
            y += shelf + PADDING
            shelf = 0
        placed.append((name, x + PADDING, y + PADDING, w, h, colour))
        x += w + PADDING
        shelf = max(shelf, h)
    used_width = max(px + w for _, px, _, w, _, _ in placed) + PADDING
    used_height = max(py + h for _, _, py, _, h, _ in placed) + PADDING
    return placed, used_width, used_height


def write_sheet(out_dir, sheet, frames):
    placed, width, height = pack(frames)
    rows = [bytearray(width * 4) for _ in range(height)]
    for _, px, py, w, h, colour in placed:
        for dy, row in enumerate(picture(w, h, colour)):
            rows[py + dy][px * 4:(px + w) * 4] = row
    write_png(os.path.join(out_dir, sheet + ".png"), width, height, [bytes(r) for r in rows])

    entries = []
    for name, px, py, w, h, _ in sorted(placed):
        entries.append(
            "\t\t<key>%s</key>\n\t\t<dict>\n"
            "\t\t\t<key>frame</key>\n\t\t\t<string>{{%d,%d},{%d,%d}}</string>\n"
            "\t\t\t<key>offset</key>\n\t\t\t<string>{0,0}</string>\n"
            "\t\t\t<key>rotated</key>\n\t\t\t<false/>\n"
            "\t\t\t<key>sourceSize</key>\n\t\t\t<string>{%d,%d}</string>\n"
            "\t\t</dict>\n" % (name, px, py, w, h, w, h))
    plist = ('<?xml version="1.0" encoding="UTF-8"?>\n'
             '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" '
             '"http://www.apple.com/DTDs/PropertyList-1.0.dtd">\n'
             '<plist version="1.0">\n<dict>\n'
             '\t<key>frames</key>\n\t<dict>\n%s\t</dict>\n'
             '\t<key>metadata</key>\n\t<dict>\n'
             '\t\t<key>format</key>\n\t\t<integer>2</integer>\n'
             '\t\t<key>size</key>\n\t\t<string>{%d,%d}</string>\n'
             '\t\t<key>textureFileName</key>\n\t\t<string>%s.png</string>\n'
             '\t</dict>\n</dict>\n</plist>\n') % ("".join(entries), width, height, os.path.basename(sheet))
    path = os.path.join(out_dir, sheet + ".plist")
    with open(path + ".tmp", "w", encoding="utf-8") as out:
        out.write(plist)
    os.replace(path + ".tmp", path)


def read_list(path):
    entries = []
    with open(path, encoding="utf-8") as lines:
        for number, line in enumerate(lines, 1):
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            try:
                words = shlex.split(line)
            except ValueError as problem:
                raise ValueError("%s:%d: %s" % (path, number, problem))
            if len(words) not in (4, 5):
                raise ValueError("%s:%d: expected name width height colour [sheet]" % (path, number))
            width, height = int(words[1]), int(words[2])
            if not (0 < width <= 4096 and 0 < height <= 4096):
                raise ValueError("%s:%d: size out of range" % (path, number))
            entries.append((words[0], width, height, parse_colour(words[3]), words[4] if len(words) == 5 else None))
    return entries


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("list")
    parser.add_argument("--out", help="output folder (default: the list's folder)")
    args = parser.parse_args()
    out_dir = args.out or os.path.dirname(os.path.abspath(args.list))
    try:
        entries = read_list(args.list)
    except (OSError, ValueError) as problem:
        print("placeholders: %s" % problem, file=sys.stderr)
        return 1
    sheets = {}
    for name, width, height, colour, sheet in entries:
        if sheet:
            sheets.setdefault(sheet, []).append((name, width, height, colour))
        else:
            write_png(os.path.join(out_dir, name), width, height, picture(width, height, colour))
    for sheet, frames in sheets.items():
        write_sheet(out_dir, sheet, frames)
    import mappictures
    mappictures.main(["--out", out_dir])
    print("placeholders: %d pictures, %d sheets into %s" % (len(entries) - sum(map(len, sheets.values())),
                                                            len(sheets), out_dir))
    return 0


if __name__ == "__main__":
    sys.exit(main())
