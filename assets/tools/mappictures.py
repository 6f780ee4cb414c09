#!/usr/bin/env python3
"""The battle grid tile and the sample maps' pictures, drawn from the maps.

"Grid.png" (a frame of "GridSpriteSheet") is the outline of one tile's
diamond, GRID_W x GRID_H. Each map picture is drawn from the height and
terrain grids of the sample world's match files (platform/devserver/world/
matches/*.match, the lowest match id of each map name) on the battle's
geometry: tile (x, y) of height h has its diamond's bottom vertex at

    ((x - y) * GRID_W / 2, -(x + y) * GRID_H / 2 + h * GRID_H / 2)

in the terrain node. The picture is cut into the sheets that "<map>Data.plist"
names, frame "x<i>y<j>.png" being the 32-pixel piece the battle puts, with its
centre, at (2 (32 i + OffsetX), 2 (OffsetY - 32 j)) (its batch has scale 2),
so every tile of the picture lies under the tile the battle places units on.

    python3 assets/tools/mappictures.py [--out DIR] [--matches DIR]

or mappictures.main(["--out", DIR]) from the pack's command. DIR defaults to
the assets folder.
"""

import argparse
import os
import plistlib
import sys

from PIL import Image, ImageDraw

GRID_W, GRID_H = 64, 32
PIECE = 32           # pixels of a map picture frame
BATCH_SCALE = 2      # points per pixel of a map picture
SUPERSAMPLE = 4
BASE = GRID_H // 4   # points of ground drawn below height 0 at the map's edge
IMPASSABLE = 10
PADDING = 2

HERE = os.path.dirname(os.path.abspath(__file__))
ASSETS = os.path.dirname(HERE)
MATCHES = os.path.join(os.path.dirname(ASSETS), "platform", "devserver", "world", "matches")

GRASS = [(104, 140, 68), (120, 156, 78), (138, 170, 90), (156, 184, 104), (172, 196, 118)]
STONE_TOP, STONE_EDGE = (78, 74, 70), (40, 38, 36)
SIDE_LEFT, SIDE_RIGHT = (112, 86, 56), (90, 68, 44)


def log(text):
    print("mappictures: " + text, file=sys.stderr)


# --- the match files ---

def read_grid(lines, at, xs, ys):
    cells = []
    for k in range(xs):
        row = [int(v) for v in lines[at + k].split()]
        if len(row) != ys:
            raise ValueError("grid row %d holds %d values, not %d" % (k, len(row), ys))
        cells.append(row)
    return cells


def read_match(path):
    """The map name, width, height, heights and terrain of a match's table."""
    with open(path, encoding="utf-8") as f:
        lines = [line.rstrip() for line in f]
    found = {}
    depth = 0
    i = 0
    while i < len(lines):
        words = lines[i].split()
        i += 1
        if not words or words[0].startswith("#"):
            continue
        if words[0] == "table" and depth == 0:
            depth = 1
            continue
        if depth == 0:
            continue
        if words == ["end"]:
            depth -= 1
            if depth == 0:
                break
            continue
        if len(words) >= 3 and words[2] == "h":
            depth += 1
            continue
        if depth != 1 or len(words) < 3:
            continue
        key, kind = words[1], words[2]
        if key == "1" and kind == "s":
            found["name"] = lines[i - 1].split(None, 3)[3] if len(words) > 3 else ""
        elif key in ("2", "3") and kind == "i":
            found["width" if key == "2" else "height"] = int(words[3])
        elif key in ("4", "5") and kind == "grid":
            xs, ys = int(words[3]), int(words[4])
            found["heights" if key == "4" else "terrain"] = read_grid(lines, i, xs, ys)
            i += xs
    return found


def sample_maps(matches_dir):
    """Map name -> (width, height, heights, terrain), from the lowest match id
    naming it; later matches that draw the map differently are reported."""
    maps, source = {}, {}
    names = [n for n in os.listdir(matches_dir) if n.endswith(".match")]
    for name in sorted(names, key=lambda n: (len(n), n)):
        try:
            m = read_match(os.path.join(matches_dir, name))
        except (OSError, ValueError, IndexError) as e:
            log("%s skipped: %s" % (name, e))
            continue
        if not m.get("name") or "width" not in m or "height" not in m:
            continue
        w, h = m["width"], m["height"]
        zero = [[0] * h for _ in range(w)]
        data = (w, h, cell_grid(m.get("heights"), w, h) or zero, cell_grid(m.get("terrain"), w, h) or zero)
        if m["name"] not in maps:
            maps[m["name"]], source[m["name"]] = data, name
        elif maps[m["name"]] != data:
            log("%s draws \"%s\" unlike %s; the picture follows %s" % (name, m["name"], source[m["name"]],
                                                                      source[m["name"]]))
    return maps


def cell_grid(grid, w, h):
    """The grid cut or filled with 0 to w x h, as the battle copies it."""
    if grid is None:
        return None
    return [[grid[x][y] if x < len(grid) and y < len(grid[x]) else 0 for y in range(h)] for x in range(w)]


# --- drawing ---

def bottom_vertex(x, y, height):
    return ((x - y) * GRID_W / 2, -(x + y) * GRID_H / 2 + height * GRID_H / 2)


def draw_map(canvas, to_pixel, w, h, heights, terrain):
    """Every tile as a column from below the ground to its height, back to
    front, its top a diamond."""
    draw = ImageDraw.Draw(canvas)
    line = SUPERSAMPLE
    tiles = sorted(((x, y) for x in range(w) for y in range(h)), key=lambda t: (t[0] + t[1], t[0]))
    for x, y in tiles:
        height = heights[x][y]
        bx, by = bottom_vertex(x, y, height)
        left, top, right = (bx - GRID_W / 2, by + GRID_H / 2), (bx, by + GRID_H), (bx + GRID_W / 2, by + GRID_H / 2)
        drop = height * GRID_H / 2 + BASE
        below = lambda p: (p[0], p[1] - drop)
        draw.polygon([to_pixel(p) for p in (left, (bx, by), below((bx, by)), below(left))], fill=SIDE_LEFT)
        draw.polygon([to_pixel(p) for p in ((bx, by), right, below(right), below((bx, by)))], fill=SIDE_RIGHT)
        diamond = [to_pixel(p) for p in ((bx, by), right, top, left)]
        if terrain[x][y] == IMPASSABLE:
            draw.polygon(diamond, fill=STONE_TOP, outline=STONE_EDGE, width=line)
            inset = lambda a, b: (a[0] + (b[0] - a[0]) * 0.3, a[1] + (b[1] - a[1]) * 0.3)
            centre = (bx, by + GRID_H / 2)
            for a, b in (((bx, by), top), (left, right)):
                draw.line([to_pixel(inset(a, centre)), to_pixel(inset(b, centre))], fill=STONE_EDGE, width=2 * line)
        else:
            grass = GRASS[max(0, min(len(GRASS) - 1, height))]
            if (x + y) % 2:
                grass = tuple(max(0, c - 8) for c in grass)
            edge = tuple(c * 3 // 4 for c in grass)
            draw.polygon(diamond, fill=grass, outline=edge, width=line)


def map_bounds(w, h, heights):
    """Left, right, bottom and top of the drawn map in terrain points."""
    xs, ys = [], []
    for x in range(w):
        for y in range(h):
            bx, by = bottom_vertex(x, y, heights[x][y])
            xs += [bx - GRID_W / 2, bx + GRID_W / 2]
            ys += [by - heights[x][y] * GRID_H / 2 - BASE, by + GRID_H]
    return min(xs), max(xs), min(ys), max(ys)


def cut_sheet(out_dir, sheet_name, entry, offset_x, offset_y, map_data):
    """Draws the map into the pieces of one "Spritesheets" entry and writes
    the sheet's picture and plist."""
    w, h, heights, terrain = map_data
    start_x, end_x, end_y = entry["startX"], entry["endX"], entry["endY"]
    columns, rows = end_x - start_x + 1, end_y
    if columns <= 0 or rows <= 0:
        log("%s has no pieces" % sheet_name)
        return
    # Piece (i, j) is centred at (2 (32 i + OffsetX), 2 (OffsetY - 32 j)).
    span = PIECE * BATCH_SCALE
    left = BATCH_SCALE * (PIECE * start_x + offset_x) - span / 2
    top = BATCH_SCALE * (offset_y - PIECE) + span / 2
    per_point = SUPERSAMPLE / BATCH_SCALE
    big = Image.new("RGBA", (columns * PIECE * SUPERSAMPLE, rows * PIECE * SUPERSAMPLE), (0, 0, 0, 0))
    draw_map(big, lambda p: ((p[0] - left) * per_point, (top - p[1]) * per_point), w, h, heights, terrain)
    picture = big.resize((columns * PIECE, rows * PIECE), Image.LANCZOS)

    lo_x, hi_x, lo_y, hi_y = map_bounds(w, h, heights)
    if lo_x < left or hi_x > left + columns * span or hi_y > top or lo_y < top - rows * span:
        log("%s does not hold the whole map: OffsetX, OffsetY, startX, endX or endY want changing" % sheet_name)

    cell = PIECE + PADDING
    sheet = Image.new("RGBA", (columns * cell + PADDING, rows * cell + PADDING), (0, 0, 0, 0))
    frames = {}
    for i in range(start_x, end_x + 1):
        for j in range(1, end_y + 1):
            cx, cy = (i - start_x) * PIECE, (j - 1) * PIECE
            at = (PADDING + (i - start_x) * cell, PADDING + (j - 1) * cell)
            sheet.paste(picture.crop((cx, cy, cx + PIECE, cy + PIECE)), at)
            frames["x%dy%d.png" % (i, j)] = {
                "frame": "{{%d,%d},{%d,%d}}" % (at[0], at[1], PIECE, PIECE),
                "offset": "{0,0}", "rotated": False, "sourceSize": "{%d,%d}" % (PIECE, PIECE)}
    write_sheet(out_dir, sheet_name, sheet, frames)


def write_sheet(out_dir, name, picture, frames):
    picture.save(os.path.join(out_dir, name + ".png"), optimize=True)
    plist = {"frames": frames, "metadata": {"format": 2, "size": "{%d,%d}" % picture.size,
                                             "textureFileName": name + ".png"}}
    with open(os.path.join(out_dir, name + ".plist"), "wb") as f:
        plistlib.dump(plist, f, sort_keys=True)


def grid_sheet(out_dir):
    big = Image.new("RGBA", (GRID_W * SUPERSAMPLE, GRID_H * SUPERSAMPLE), (0, 0, 0, 0))
    s = SUPERSAMPLE
    diamond = [(GRID_W * s / 2, 0), (GRID_W * s, GRID_H * s / 2), (GRID_W * s / 2, GRID_H * s), (0, GRID_H * s / 2)]
    ImageDraw.Draw(big).polygon(diamond, fill=(255, 255, 255, 24), outline=(255, 255, 255, 200), width=s)
    tile = big.resize((GRID_W, GRID_H), Image.LANCZOS)
    sheet = Image.new("RGBA", (GRID_W + 2 * PADDING, GRID_H + 2 * PADDING), (0, 0, 0, 0))
    sheet.paste(tile, (PADDING, PADDING))
    write_sheet(out_dir, "GridSpriteSheet", sheet, {"Grid.png": {
        "frame": "{{%d,%d},{%d,%d}}" % (PADDING, PADDING, GRID_W, GRID_H), "offset": "{0,0}", "rotated": False,
        "sourceSize": "{%d,%d}" % (GRID_W, GRID_H)}})


def main(argv=None):
    if isinstance(argv, str):
        argv = ["--out", argv]
    parser = argparse.ArgumentParser(description="The grid tile and the sample maps' pictures.")
    parser.add_argument("--out", default=ASSETS, help="where to write (default: the assets folder)")
    parser.add_argument("--assets", default=ASSETS, help="where the map data plists are")
    parser.add_argument("--matches", default=MATCHES, help="the sample world's match files")
    args = parser.parse_args([] if argv is None else argv)
    os.makedirs(args.out, exist_ok=True)
    grid_sheet(args.out)
    maps = sample_maps(args.matches)
    done = {}
    for name in sorted(maps):
        path = os.path.join(args.assets, name + "Data.plist")
        if not os.path.exists(path):
            log("\"%s\" has no %s; no picture drawn" % (name, os.path.basename(path)))
            continue
        with open(path, "rb") as f:
            map_data = plistlib.load(f).get("MapData", {})
        for entry in map_data.get("Spritesheets", []):
            sheet = entry.get("filename", "")
            if sheet in done:
                if maps[done[sheet]] != maps[name]:
                    log("%s is named by \"%s\" and \"%s\", which differ; it follows \"%s\"" %
                        (sheet, done[sheet], name, done[sheet]))
                continue
            done[sheet] = name
            cut_sheet(args.out, sheet, entry, map_data.get("OffsetX", 0), map_data.get("OffsetY", 0), maps[name])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
