#!/usr/bin/python3
"""Saves the Simplified Chinese face of Debian's Noto Sans CJK collection as a font file of its own.

JUCE loads only the first face of a collection (the Japanese one), so the program ships the face
it needs by itself:  extract_cjk_face.py <collection.ttc> <output.otf>
"""
import sys

from fontTools.ttLib import TTCollection

FAMILY = "Noto Sans CJK SC"


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: extract_cjk_face.py <collection.ttc> <output.otf>")
    collection = TTCollection(sys.argv[1])
    for font in collection.fonts:
        if font["name"].getDebugName(1) == FAMILY:
            font.save(sys.argv[2])
            return
    sys.exit("no face named %r in %s" % (FAMILY, sys.argv[1]))


if __name__ == "__main__":
    main()
