#!/usr/bin/python3
"""Fails when a placeholder picture of the list is missing from the asset
folder or differs from what the list makes (the build reads the committed
files; nothing regenerates them). Pictures are compared by their pixels, so
another zlib's bytes do not count as a change."""

import filecmp
import os
import subprocess
import sys
import tempfile

from PIL import Image


def same(made, committed):
    if not made.endswith(".png"):
        return filecmp.cmp(made, committed, shallow=False)
    with Image.open(made) as a, Image.open(committed) as b:
        return a.size == b.size and a.convert("RGBA").tobytes() == b.convert("RGBA").tobytes()


def main():
    assets = sys.argv[1]
    with tempfile.TemporaryDirectory() as out:
        subprocess.run([sys.executable, os.path.join(assets, "tools", "placeholders.py"),
                        os.path.join(assets, "placeholders.txt"), "--out", out, "--no-maps"], check=True,
                       stdout=subprocess.DEVNULL)
        bad = []
        for folder, _, files in os.walk(out):
            for name in files:
                made = os.path.join(folder, name)
                committed = os.path.join(assets, os.path.relpath(made, out))
                if not os.path.exists(committed):
                    bad.append("missing: " + os.path.relpath(committed, assets))
                elif not same(made, committed):
                    bad.append("stale: " + os.path.relpath(committed, assets))
    for line in sorted(bad):
        print(line)
    if bad:
        print("run: assets/tools/placeholders.py, and commit the pictures")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
