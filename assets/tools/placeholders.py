#!/usr/bin/python3
"""Placeholder pictures and sprite sheets of the sample asset pack.

    assets/tools/placeholders.py [LIST] [--out DIR]

draws every picture of LIST (default: assets/placeholders.txt) into DIR
(default: the list's folder) and then, when the map-picture module
(mappictures.py beside this file) is there, runs it too, so this one command
remakes the whole pack. Drawn with Pillow (Debian's python3-pil) and the DejaVu
fonts the engine uses.

Each line of the list names one picture:

    name  width  height  colour  [sheet]  [label=TEXT]  [look=LOOK]

  name    the file name the game asks for ("MainLayerBG.png"); may hold a
          folder ("ui/Button.png"); a name with spaces goes in double quotes
  width, height
          its size in pixels (the layouts read them from the files)
  colour  #rrggbb or #rrggbbaa
  sheet   optional: the picture becomes a frame of that sprite sheet instead
          of a file of its own; the sheet is written as "<sheet>.png" and
          "<sheet>.plist" (the "frames" + "metadata" layout, format 2, frames
          packed in rows, not rotated or trimmed). A name may have a line of
          its own and a line with a sheet: it is then both.
  label   the text drawn on a control; "label=" draws none. Without it a
          control's label comes from its name ("LoginLayer-NewAccount-
          Unselected.png" gives "New Account").
  look    "control" (a button, tab or icon with its label), "tab" (a tab
          that hangs from a top bar: a control whose label keeps to the part
          below its top TAB_LIFT pixels, so that it still shows when the
          screen lifts a tab that is not the current one), "plain" (a colour
          with a border), "letter" (the label alone, large, on a clear
          ground) or "spinner" (a ring of dots, the bright one moved on by
          the frame's number); by default a control when the name says so.

A control named as selected ("_selected", "-Selected") is drawn pressed with
a yellow frame and yellow text; one named as disabled is greyed and hatched.

A line "unit KIND INITIAL COLOUR [ability]" makes the sheet "<KIND>Units"
with the frames "<KIND>-Idle-NE-1.png" and so on (idle and walk in four
facings, eight ready frames, three ability frames when asked): a figure on
the side's colour with the initial on its chest, facing right, its face shown
when it faces the viewer (SE, SW), its back when it faces away (NE, NW). The
game mirrors the west-facing frames, so they face left on screen (their
letters are drawn mirrored, to read right).

Blank lines and lines starting with "#" are skipped.
"""

import argparse
import os
import re
import shlex
import sys

from PIL import Image, ImageDraw, ImageFont

PADDING = 2
SHEET_WIDTH = 1024
FONT_FOLDER = "/usr/share/fonts/truetype/dejavu"
BOLD = "DejaVuSans-Bold.ttf"
CONDENSED = "DejaVuSansCondensed-Bold.ttf"
SELECTED_EDGE = (255, 224, 64, 255)
# The tabbed screens lift every tab but the current one by one and a half
# bubble borders (Bubble_reverse_corner.png, 12 pixels) above the window's top.
TAB_LIFT = 18

STATE_WORDS = {"selected", "unselected", "normal", "disabled", "btn", "button", "ico", "icon"}
CONTROL_NAME = re.compile(
    r"(Btn|_btn|btn_|^Tab-|^Sidebar-|^radialmenu_|^LoginLayer-|^Multiplayer-|^Codex-|^NationSelect-"
    r"|^FBConnect|_ico(_|$)|Icon\d|^StoreIcon-|^Battlescene_.*-(Normal|Selected)$|^TerrainBtn"
    r"|[-_](selected|Selected|Unselected)$)")
NOT_CONTROL = re.compile(r"^(Banner|CompanyBanner-|TerrainBtnOutline|MenuBacking|Store-ProductIconBG)")


class ListError(ValueError):
    pass


def parse_colour(text):
    text = text.lstrip("#")
    if len(text) not in (6, 8) or not re.fullmatch(r"[0-9a-fA-F]+", text):
        raise ListError("colour must be #rrggbb or #rrggbbaa: " + text)
    values = [int(text[i:i + 2], 16) for i in range(0, len(text), 2)]
    return tuple(values + [255] * (4 - len(values)))


def font(size, face=BOLD):
    return ImageFont.truetype(os.path.join(FONT_FOLDER, face), max(6, int(size)))


def shade(colour, factor):
    r, g, b, a = colour
    if factor >= 1:
        return tuple(int(c + (255 - c) * (factor - 1)) for c in (r, g, b)) + (a,)
    return tuple(int(c * factor) for c in (r, g, b)) + (a,)


def luminance(colour):
    r, g, b = colour[:3]
    return 0.299 * r + 0.587 * g + 0.114 * b


def base_name(name):
    return os.path.splitext(os.path.basename(name))[0]


def state_of(name):
    stem = base_name(name).lower()
    if re.search(r"[-_]unselected$", stem):
        return "normal"
    if re.search(r"[-_ ]?selected$", stem):
        return "selected"
    if "disabled" in stem:
        return "disabled"
    return "normal"


def label_from_name(name):
    """"LoginLayer-NewAccount-Unselected.png" -> "New Account"."""
    parts = [p for p in re.split(r"[-_]", base_name(name)) if p]
    words = [p for p in parts if p.lower() not in STATE_WORDS]
    if len(words) > 1:
        words = words[1:]  # the screen the control belongs to
    text = " ".join(words) or (parts[0] if parts else "")
    text = re.sub(r"(Btn|Button)$", "", text) or text
    text = re.sub(r"(?<=[a-z])(?=[A-Z0-9])", " ", text)
    return text[:1].upper() + text[1:]


def fitted_font(draw, text, width, height, face=BOLD, fill=0.55):
    """The largest font (up to 24 px and `fill` of the height) that fits the text on one or two lines."""
    lines_options = [[text]]
    words = text.split()
    if len(words) > 1:
        best = min(range(1, len(words)), key=lambda i: abs(len(" ".join(words[:i])) - len(" ".join(words[i:]))))
        lines_options.append([" ".join(words[:best]), " ".join(words[best:])])
    for size in range(min(24, int(height * fill)), 5, -1):
        for lines in lines_options:
            f = font(size, face)
            w = max(draw.textbbox((0, 0), line, font=f)[2] for line in lines)
            h = size * len(lines) + (len(lines) - 1) * (size // 5)
            if w <= width and h <= height:
                return f, lines
    return font(6, face), [text]


def draw_text(draw, box, text, colour, face=BOLD, outline=None, fill=0.55):
    x0, y0, x1, y1 = box
    f, lines = fitted_font(draw, text, x1 - x0, y1 - y0, face, fill)
    line_height = f.size + f.size // 5
    total = line_height * len(lines) - f.size // 5
    y = (y0 + y1) / 2 - total / 2
    for line in lines:
        draw.text(((x0 + x1) / 2, y + f.size / 2), line, font=f, fill=colour, anchor="mm",
                  stroke_width=1 if outline else 0, stroke_fill=outline)
        y += line_height


def plain(width, height, colour):
    image = Image.new("RGBA", (width, height), colour)
    if width > 2 and height > 2:
        ImageDraw.Draw(image).rectangle((0, 0, width - 1, height - 1), outline=shade(colour, 0.75))
    elif colour[3]:
        image.paste(shade(colour, 0.75), (0, 0, width, height))
    return image


def control(width, height, colour, label, state, label_top=0):
    if state == "disabled":
        grey = int(luminance(colour) * 0.6 + 60)
        colour = (grey, grey, grey, max(colour[3], 200))
    image = Image.new("RGBA", (width, height), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    radius = max(0, min(width, height) // 6)
    edge = shade(colour, 0.55)
    draw.rounded_rectangle((0, 0, width - 1, height - 1), radius=radius, fill=colour, outline=edge)
    inset = 2 if min(width, height) >= 16 else 1
    if state == "selected":
        # Pressed: shadow along the top, a yellow frame.
        draw.line((inset, inset, width - 1 - inset, inset), fill=shade(colour, 0.6), width=inset)
        draw.rounded_rectangle((inset, inset, width - 1 - inset, height - 1 - inset), radius=radius,
                               outline=SELECTED_EDGE, width=max(1, min(3, min(width, height) // 12)))
    else:
        # Raised: light along the top, dark along the bottom.
        draw.line((radius, 1, width - 1 - radius, 1), fill=shade(colour, 1.35))
        draw.line((radius, height - 2, width - 1 - radius, height - 2), fill=shade(colour, 0.7))
    if state == "disabled":
        for x in range(-height, width, 8):
            draw.line((x, height - 1, x + height, 0), fill=shade(colour, 0.85))
    if label:
        margin = max(2, min(width, height) // 10)
        if state == "selected":
            text, outline = SELECTED_EDGE, (0, 0, 0, 255)
        elif state == "disabled":
            text, outline = (210, 210, 210, 255), None
        elif luminance(colour) > 150:
            text, outline = (20, 16, 10, 255), None
        else:
            text, outline = (255, 255, 255, 255), (0, 0, 0, 255)
        face = CONDENSED if width < 2.2 * height else BOLD
        if label_top:
            # The band a lifted tab shows is short: its label fills it.
            top = min(label_top, height - 2 * margin)
            draw_text(draw, (margin, top, width - margin, height - 2), label, text, face, outline, 0.8)
        else:
            draw_text(draw, (margin, margin, width - margin, height - margin), label, text, face, outline)
    return image


def letter(width, height, colour, label):
    image = Image.new("RGBA", (width, height), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    size = height
    f = font(size)
    while size > 6 and draw.textbbox((0, 0), label, font=f)[2] > width:
        size -= 2
        f = font(size)
    draw.text((width / 2, height / 2), label, font=f, fill=colour, anchor="mm",
              stroke_width=2, stroke_fill=shade(colour, 0.5))
    return image


def spinner(width, height, colour, name):
    """A ring of dots on a clear ground; the bright one moves on each frame."""
    import math
    image = Image.new("RGBA", (width, height), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    digits = re.findall(r"\d+", base_name(name))
    frame = int(digits[-1]) if digits else 1
    dots = 10
    radius = min(width, height) * 0.38
    dot = max(2, min(width, height) // 12)
    for i in range(dots):
        angle = 2 * math.pi * i / dots - math.pi / 2
        x = width / 2 + radius * math.cos(angle)
        y = height / 2 + radius * math.sin(angle)
        behind = (frame * 2 - i) % dots
        fill = shade(colour, 1.6) if behind < 2 else shade(colour, 1.0 - 0.06 * behind)
        draw.ellipse((x - dot, y - dot, x + dot, y + dot), fill=fill[:3] + (255 - 18 * behind,), outline=(0, 0, 0, 200))
    return image


def draw_unit(width, height, colour, initial, facing, pose, step):
    """A figure facing right: head, body with the initial, a spear in front."""
    image = Image.new("RGBA", (width, height), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    dark = shade(colour, 0.5)
    towards = facing.startswith("S")  # facing the viewer: face shown
    cx = width // 2 - 4
    ground = height - 2
    leg = height // 6
    # Legs: apart on the second walk frame.
    spread = 5 if pose == "Walk" and step % 2 == 0 else 2
    draw.line((cx - spread, ground - leg, cx - spread, ground), fill=dark, width=4)
    draw.line((cx + spread, ground - leg, cx + spread, ground), fill=dark, width=4)
    # Body.
    top = ground - leg - height // 2 + 6
    body = (cx - 11, top, cx + 11, ground - leg + 2)
    draw.rounded_rectangle(body, radius=5, fill=colour, outline=dark, width=2)
    # The game mirrors the west-facing frames: their letters are drawn
    # mirrored, so they read the right way round on screen.
    mirrored = facing.endswith("W")
    letters = Image.new("RGBA", (width, height), (0, 0, 0, 0))
    x0, x1 = (width - 1 - body[2], width - 1 - body[0]) if mirrored else (body[0], body[2])
    draw_text(ImageDraw.Draw(letters), (x0 + 2, body[1] + 2, x1 - 1, body[3] - 2), initial, (255, 255, 255, 255),
              CONDENSED, (0, 0, 0, 255))
    if mirrored:
        letters = letters.transpose(Image.Transpose.FLIP_LEFT_RIGHT)
    image.alpha_composite(letters)
    # Head, and the nose on the side it faces.
    r = 8
    hy = top - r - 1
    skin = (232, 196, 160, 255)
    draw.ellipse((cx - r, hy - r, cx + r, hy + r), fill=skin if towards else dark, outline=dark)
    draw.polygon([(cx + r - 1, hy - 3), (cx + r + 5, hy + 1), (cx + r - 1, hy + 3)], fill=skin if towards else dark)
    if towards:
        draw.ellipse((cx + 1, hy - 3, cx + 4, hy), fill=(0, 0, 0, 255))
    # Spear in the leading hand; raised further on each ready frame.
    lift = {"Ready": step * 3, "Ability": 10 + step * 4}.get(pose, 0)
    hand = (cx + 12, top + 12)
    tip = (min(width - 2, cx + 26), max(2, top - 10 - lift))
    draw.line((hand[0], hand[1] + 10, tip[0], tip[1]), fill=(110, 80, 40, 255), width=2)
    draw.polygon([(tip[0] - 3, tip[1] + 5), tip, (tip[0] + 2, tip[1] + 6)], fill=(220, 220, 230, 255))
    if pose == "Ability":
        draw.ellipse((1, 1, width - 2, height - 2), outline=(255, 240, 120, 200), width=2)
    return image


UNIT_ANIMATIONS = [("Idle", "NE", 2, 48, 72), ("Idle", "NW", 2, 48, 72), ("Idle", "SW", 2, 48, 72),
                   ("Idle", "SE", 2, 48, 72), ("Walk", "NE", 2, 48, 72), ("Walk", "NW", 2, 48, 72),
                   ("Walk", "SW", 2, 48, 72), ("Walk", "SE", 2, 48, 72), ("Ready", "NE", 8, 56, 72)]
UNIT_ABILITY = ("Ability", "NE", 3, 56, 80)


class Entry:
    def __init__(self, name, width, height, colour, sheet=None, label=None, look=None, unit=None):
        self.name, self.width, self.height, self.colour = name, width, height, colour
        self.sheet, self.label, self.look, self.unit = sheet, label, look, unit

    def image(self):
        if self.unit:
            return draw_unit(self.width, self.height, self.colour, *self.unit)
        look = self.look or ("control" if self.label or is_control(self.name) else "plain")
        label = self.label if self.label is not None else label_from_name(self.name)
        if look == "spinner":
            return spinner(self.width, self.height, self.colour, self.name)
        if look == "letter":
            return letter(self.width, self.height, self.colour, label)
        if look == "control":
            return control(self.width, self.height, self.colour, label, state_of(self.name))
        if look == "tab":
            return control(self.width, self.height, self.colour, label, state_of(self.name), TAB_LIFT)
        return plain(self.width, self.height, self.colour)


def is_control(name):
    stem = base_name(name)
    return bool(CONTROL_NAME.search(stem)) and not NOT_CONTROL.search(stem)


def unit_entries(kind, initial, colour, ability):
    animations = UNIT_ANIMATIONS + ([UNIT_ABILITY] if ability else [])
    entries = []
    for pose, facing, count, width, height in animations:
        for step in range(1, count + 1):
            entries.append(Entry("%s-%s-%s-%d.png" % (kind, pose, facing, step), width, height, colour,
                                 sheet=kind + "Units", unit=(initial, facing, pose, step)))
    return entries


def read_list(path):
    entries = []
    with open(path, encoding="utf-8") as lines:
        for number, line in enumerate(lines, 1):
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            where = "%s:%d: " % (path, number)
            try:
                words = shlex.split(line)
                if words[0] == "unit":
                    if len(words) not in (4, 5) or (len(words) == 5 and words[4] != "ability"):
                        raise ListError("expected unit KIND INITIAL COLOUR [ability]")
                    entries += unit_entries(words[1], words[2], parse_colour(words[3]), len(words) == 5)
                    continue
                options = {}
                while words and "=" in words[-1]:
                    key, _, value = words.pop().partition("=")
                    if key not in ("label", "look"):
                        raise ListError("unknown option " + key)
                    options[key] = value
                if len(words) not in (4, 5):
                    raise ListError("expected name width height colour [sheet] [label=TEXT] [look=LOOK]")
                if options.get("look") not in (None, "control", "tab", "plain", "letter", "spinner"):
                    raise ListError("look must be control, tab, plain, letter or spinner")
                width, height = int(words[1]), int(words[2])
                if not (0 < width <= 4096 and 0 < height <= 4096):
                    raise ListError("size out of range")
                entries.append(Entry(words[0], width, height, parse_colour(words[3]),
                                     words[4] if len(words) == 5 else None, options.get("label"),
                                     options.get("look")))
            except (ValueError, IndexError) as problem:
                raise ListError(where + str(problem))
    return entries


def same_pixels(image, path):
    try:
        with Image.open(path) as old:
            return old.size == image.size and old.convert("RGBA").tobytes() == image.tobytes()
    except OSError:
        return False


def write_png(image, path):
    # A file already holding these pixels stays as it is.
    if os.path.exists(path) and same_pixels(image, path):
        return
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    temporary = path + ".tmp"
    image.save(temporary, format="PNG", optimize=False, compress_level=9)
    os.replace(temporary, path)


def pack(frames):
    """Shelf packing, tallest first: positions and the sheet size."""
    x = y = shelf = 0
    placed = []
    total = sum(f.width + PADDING for f in frames) + PADDING
    widest = max(f.width for f in frames) + 2 * PADDING
    width = max(widest, min(SHEET_WIDTH, total))
    for f in sorted(frames, key=lambda f: -f.height):
        if x + f.width + PADDING > width and x > 0:
            x = 0
            y += shelf + PADDING
            shelf = 0
        placed.append((f, x + PADDING, y + PADDING))
        x += f.width + PADDING
        shelf = max(shelf, f.height)
    used_width = max(px + f.width for f, px, _ in placed) + PADDING
    used_height = max(py + f.height for f, _, py in placed) + PADDING
    return placed, used_width, used_height


def write_sheet(out_dir, sheet, frames):
    placed, width, height = pack(frames)
    image = Image.new("RGBA", (width, height), (0, 0, 0, 0))
    for f, px, py in placed:
        image.paste(f.image(), (px, py))
    write_png(image, os.path.join(out_dir, sheet + ".png"))

    entries = []
    for f, px, py in sorted(placed, key=lambda p: p[0].name):
        entries.append(
            "\t\t<key>%s</key>\n\t\t<dict>\n"
            "\t\t\t<key>frame</key>\n\t\t\t<string>{{%d,%d},{%d,%d}}</string>\n"
            "\t\t\t<key>offset</key>\n\t\t\t<string>{0,0}</string>\n"
            "\t\t\t<key>rotated</key>\n\t\t\t<false/>\n"
            "\t\t\t<key>sourceSize</key>\n\t\t\t<string>{%d,%d}</string>\n"
            "\t\t</dict>\n" % (f.name, px, py, f.width, f.height, f.width, f.height))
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


def make_pack(list_path, out_dir):
    entries = read_list(list_path)
    sheets = {}
    files = 0
    for entry in entries:
        if entry.sheet:
            sheets.setdefault(entry.sheet, []).append(entry)
        else:
            write_png(entry.image(), os.path.join(out_dir, entry.name))
            files += 1
    for sheet, frames in sheets.items():
        write_sheet(out_dir, sheet, frames)
    print("placeholders: %d pictures, %d sheets into %s" % (files, len(sheets), out_dir))


def run_map_pictures(out_dir):
    """The battle maps' pictures come from their own module, when it is there."""
    here = os.path.dirname(os.path.abspath(__file__))
    if not os.path.exists(os.path.join(here, "mappictures.py")):
        return 0
    sys.path.insert(0, here)
    import mappictures
    return mappictures.main(["--out", out_dir]) or 0


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("list", nargs="?", default=os.path.join(here, "..", "placeholders.txt"))
    parser.add_argument("--out", help="output folder (default: the list's folder)")
    parser.add_argument("--no-maps", action="store_true", help="leave the battle maps' pictures out")
    args = parser.parse_args()
    out_dir = args.out or os.path.dirname(os.path.abspath(args.list))
    try:
        make_pack(args.list, out_dir)
    except (OSError, ListError) as problem:
        print("placeholders: %s" % problem, file=sys.stderr)
        return 1
    return 0 if args.no_maps else run_map_pictures(out_dir)


if __name__ == "__main__":
    sys.exit(main())
