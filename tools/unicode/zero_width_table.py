#!/usr/bin/env python3
"""Prints the zero-width ranges of the terminal's character-width rules as C++ table rows.

Zero width above U+009F: the general categories Mn, Mc, Me, Zl, Zp and Cf (except U+00AD) and the
Emoji_Modifier skin tones U+1F3FB-U+1F3FF. Uses the Unicode data of the running Python.
"""
import sys
import unicodedata

ZERO_CATEGORIES = {"Mn", "Mc", "Me", "Zl", "Zp", "Cf"}
EMOJI_MODIFIERS = range(0x1F3FB, 0x1F400)


def is_zero(cp):
    if cp == 0xAD:
        return False
    return unicodedata.category(chr(cp)) in ZERO_CATEGORIES or cp in EMOJI_MODIFIERS


def ranges():
    start = None
    for cp in range(0xA0, 0x110000):
        if is_zero(cp):
            if start is None:
                start = cp
        elif start is not None:
            yield start, cp - 1
            start = None
    if start is not None:
        yield start, 0x10FFFF


def main():
    rows = list(ranges())
    print(f"// Unicode {unicodedata.unidata_version}: {len(rows)} ranges", file=sys.stderr)
    line = "   "
    for lo, hi in rows:
        item = f" {{0x{lo:X}, 0x{hi:X}}},"
        if len(line) + len(item) > 100:
            print(line)
            line = "   "
        line += item
    print(line)


if __name__ == "__main__":
    main()
