#!/usr/bin/env python3
"""Keeps docs/guide.md and the programs it quotes true to each other.

  check_guide.py quoted GUIDE EXAMPLES   every C++ and CMake block of GUIDE
                                         appears, as it is, in a file under
                                         the folder EXAMPLES
  check_guide.py frame NAME PROGRAM PNG  runs the example NAME headless and
                                         checks its frame where its code puts
                                         things
"""
import os
import subprocess
import sys

from check_examples import read_png

# Blocks in these languages are code that must be an example's.
CHECKED = {"cpp", "c++", "cmake"}
SOURCES = (".cpp", ".h", ".txt", ".cmake")

# Each channel may differ by this much from the colour the code asks for:
# the GPU's rounding of blended and filtered colours, nothing more.
TOLERANCE = 8

WHITE, BLACK = (255, 255, 255), (0, 0, 0)

# Per example: the frames to run, then (what, x, y, colour) where a pixel must
# have that colour, and (what, x0, y0, x1, y1, colour) where some pixel of the
# box [x0, x1) x [y0, y1) must have it (text, whose glyphs the host places).
FRAMES = {
    "first_scene": (60, [
        ("the floor", 400, 550, (0x20, 0x60, 0xA0)),
        ("the ball where the tween ends", 625, 475, (0xFF, 0xC0, 0x00)),
        ("the ball's start, left behind", 125, 475, WHITE),
        ("above the floor", 400, 300, WHITE),
    ]),
    "tour": (60, [
        ("the picture's red quarter", 36, 36, (255, 0, 0)),
        ("the picture's yellow quarter", 68, 68, (255, 255, 0)),
        ("the region, twice as large", 132, 52, (0, 255, 0)),
        ("the colour texture", 212, 52, (0, 255, 255)),
        ("the filtered red quarter, blue", 276, 36, (0, 0, 255)),
        ("the filtered blue quarter, red", 276, 68, (255, 0, 0)),
        ("the filtered yellow quarter, cyan", 308, 68, (0, 255, 255)),
        ("the tweened quad at its end", 200, 140, (0xC0, 0, 0)),
        ("the tweened quad's start, left", 40, 140, WHITE),
        ("the quad faded to half", 260, 140, (0x80, 0x80, 0x80)),
        ("the delayed call's colour", 320, 140, (0xFF, 0x80, 0x00)),
        ("the third dot", 405, 140, (0, 0x80, 0)),
        ("no fourth dot", 425, 140, WHITE),
        ("the dragged quad, 100 to the right", 150, 230, (0x20, 0x40, 0xC0)),
        ("the dragged quad's start, left", 40, 230, WHITE),
        ("the hovered quad", 290, 230, (0xFF, 0xD0, 0x00)),
        ("the mini font's text", 20, 300, 180, 324, BLACK),
        ("the file font's first I", 202, 308, (0, 0, 255)),
        ("between I and O", 205, 308, WHITE),
        ("the file font's O", 212, 308, (0, 0, 255)),
        ("the file font's last I", 222, 308, (0, 0, 255)),
        ("the host font's text", 320, 290, 520, 330, (0x80, 0, 0x80)),
        ("the trail's start", 25, 450, (0x30, 0x30, 0x30)),
        ("the erased gap", 120, 450, WHITE),
        ("the trail's end", 215, 450, (0x30, 0x30, 0x30)),
        ("above the trail", 120, 430, WHITE),
        ("the stencil-masked square", 285, 425, (0, 0xA0, 0)),
        ("outside the stencil mask", 285, 475, WHITE),
        ("the pixel-masked square", 420, 450, (0xA0, 0, 0xA0)),
        ("outside the pixel mask", 460, 450, WHITE),
        ("the inverted mask's opaque part", 540, 450, WHITE),
        ("beside it, inside the mask's size", 590, 450, (0xA0, 0, 0xA0)),
    ]),
    "game": (60, [
        ("the menu's button where it stops", 400, 300, (0, 0xA0, 0)),
        ("beside the button", 290, 300, WHITE),
    ]),
}


def close(pixel, colour):
    return all(abs(a - b) <= TOLERANCE for a, b in zip(pixel, colour))


def frame(name, program, png):
    frames, checks = FRAMES[name]
    done = subprocess.run([program, "--headless", "--frames", str(frames), "--png", png],
                          capture_output=True, text=True, timeout=300)
    if done.returncode != 0:
        sys.exit(f"{program} ended with status {done.returncode}:\n{done.stderr}")
    rows = read_png(png)
    failures = []
    for check in checks:
        if len(check) == 4:
            what, x, y, colour = check
            if not close(rows[y][x], colour):
                failures.append(f"{what} ({x}, {y}): {rows[y][x]} instead of {colour}")
        else:
            what, x0, y0, x1, y1, colour = check
            if not any(close(rows[y][x], colour) for y in range(y0, y1) for x in range(x0, x1)):
                failures.append(f"{what}: no pixel of {colour} in ({x0}, {y0}) to ({x1}, {y1})")
    if failures:
        sys.exit(f"the frame of {name} (each channel within {TOLERANCE}):\n  "
                 + "\n  ".join(failures))


def blocks(guide):
    """(first line number, language, text) of each fenced block."""
    with open(guide, encoding="utf-8") as f:
        lines = f.read().splitlines(keepends=True)
    found, opened = [], None
    for number, line in enumerate(lines, 1):
        if line.startswith("```"):
            if opened is None:
                opened = (number, line[3:].strip().lower(), [])
            else:
                found.append((opened[0], opened[1], "".join(opened[2])))
                opened = None
        elif opened is not None:
            opened[2].append(line)
    if opened is not None:
        sys.exit(f"{guide}:{opened[0]}: the block is never closed")
    return found


def quoted(guide, examples):
    sources = []
    for folder, _, names in os.walk(examples):
        for name in sorted(names):
            if name.endswith(SOURCES):
                with open(os.path.join(folder, name), encoding="utf-8") as f:
                    sources.append(f.read())
    drifted = [f"{guide}:{number}: the {language} block beginning "
               f"\"{text.strip().splitlines()[0] if text.strip() else ''}\""
               for number, language, text in blocks(guide)
               if language in CHECKED and not any(text in source for source in sources)]
    if drifted:
        sys.exit(f"these blocks are not code of a program under {examples} as it is now; "
                 "copy the code again from the program:\n  " + "\n  ".join(drifted))


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "quoted":
        quoted(sys.argv[2], sys.argv[3])
    elif len(sys.argv) == 5 and sys.argv[1] == "frame" and sys.argv[2] in FRAMES:
        frame(sys.argv[2], sys.argv[3], sys.argv[4])
    else:
        sys.exit(__doc__)
