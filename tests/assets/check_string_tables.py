#!/usr/bin/env python3
"""Fails when a table of a string file names one key twice (the reader keeps
only one of them, so a text silently goes)."""

import sys
import xml.etree.ElementTree as ET


def duplicates(path):
    top = ET.parse(path).getroot()[0]
    items = list(top)
    found = []
    for name, table in zip(items[0::2], items[1::2]):
        if table.tag != "dict":
            continue
        keys = [k.text for k in table if k.tag == "key"]
        found += ["%s: %s/%s" % (path, name.text, k) for k in sorted(set(keys)) if keys.count(k) > 1]
    return found


def main():
    bad = [line for path in sys.argv[1:] for line in duplicates(path)]
    for line in bad:
        print("named twice:", line)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
