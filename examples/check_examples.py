#!/usr/bin/env python3
"""Keeps the examples and what the README says of them true.

  check_examples.py run PROGRAM PNG [OPTION...]
                                          runs the minimal example headless, with
                                          these runner options, and checks its frame
  check_examples.py quoted README FILE... checks that the README quotes each
                                          file whole, as one fenced block
  check_examples.py outside EXAMPLE VELMORA JOBS
                                          copies the minimal example out of the
                                          tree, as a user would, and builds it
                                          there against VELMORA as the README
                                          says, then runs it as `run` does
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib


def read_png(path):
    """The pixels of an 8-bit RGB or RGBA PNG as rows of (r, g, b) tuples."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG")
    at, chunks, header = 8, [], None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            chunks.append(body)
        at += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise ValueError(f"{path}: only 8-bit RGB or RGBA without interlacing is read here")
    channels = 3 if colour == 2 else 4
    stride = width * channels
    raw = zlib.decompress(b"".join(chunks))
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                guess = left + up - corner
                best = min((abs(guess - left), 0, left), (abs(guess - up), 1, up),
                           (abs(guess - corner), 2, corner))[2]
                line[i] = (line[i] + best) & 0xFF
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        previous = line
    return rows


def run(program, png, options=()):
    done = subprocess.run([program, "--headless", "--frames", "2", "--png", png, *options],
                          capture_output=True, text=True, timeout=120)
    if done.returncode != 0:
        sys.exit(f"{program} ended with status {done.returncode}:\n{done.stderr}")
    rows = read_png(png)
    # The 200 x 100 quad at (50, 50), orange, on the runner's white stage.
    cases = [("inside the quad", 150, 100, (0xFF, 0x80, 0x00)),
             ("its top-left corner", 50, 50, (0xFF, 0x80, 0x00)),
             ("its bottom-right corner", 249, 149, (0xFF, 0x80, 0x00)),
             ("left of it", 49, 100, (0xFF, 0xFF, 0xFF)),
             ("below it", 150, 150, (0xFF, 0xFF, 0xFF)),
             ("the far corner", 799, 599, (0xFF, 0xFF, 0xFF))]
    if "--show-stats" in options:
        # The statistics overlay: a black 50 x 25 panel at the top left, its
        # text in white from x = 2 on.
        cases += [("the overlay's left edge", 0, 0, (0, 0, 0)),
                  ("the overlay's left edge", 1, 20, (0, 0, 0)),
                  ("right of the overlay", 50, 10, (0xFF, 0xFF, 0xFF))]
    failures = [f"{name} ({x}, {y}): {rows[y][x]} instead of {want}"
                for name, x, y, want in cases if rows[y][x] != want]
    if (len(rows[0]), len(rows)) != (800, 600):
        failures.insert(0, f"frame of {len(rows[0])} x {len(rows)} instead of 800 x 600")
    if failures:
        sys.exit("the minimal example's frame:\n  " + "\n  ".join(failures))


def outside(example, velmora, jobs):
    with tempfile.TemporaryDirectory(prefix="velmora_minimal_") as folder:
        source = os.path.join(folder, "minimal")
        build = os.path.join(folder, "build")
        shutil.copytree(example, source)
        configure = ["cmake", "-S", source, "-B", build, "-G", "Ninja"]
        # Out of the tree the default finds no Velmora: the error says what to give.
        done = subprocess.run(configure, capture_output=True, text=True)
        if done.returncode == 0 or "-DVELMORA_DIR=" not in done.stderr:
            sys.exit("configuring without VELMORA_DIR outside the tree should fail and say "
                     f"what to give (status {done.returncode}):\n{done.stderr}")
        shutil.rmtree(build)
        # The framework builds once more here, unoptimised, which compiles quickest.
        started = time.monotonic()
        for command in (configure + [f"-DVELMORA_DIR={velmora}"],
                        ["cmake", "--build", build, "-j", jobs, "--target", "minimal"]):
            done = subprocess.run(command, capture_output=True, text=True)
            if done.returncode != 0:
                sys.exit(f"{' '.join(command)} ended with status {done.returncode}:\n"
                         f"{done.stdout[-4000:]}{done.stderr[-4000:]}")
        print(f"configured and built outside the tree in {time.monotonic() - started:.0f} s")
        run(os.path.join(build, "minimal"), os.path.join(folder, "minimal.png"))


def quoted(readme, files):
    with open(readme, encoding="utf-8") as f:
        text = f.read()
    blocks, block = [], None
    for line in text.splitlines(keepends=True):
        if line.startswith("```"):
            if block is None:
                block = []
            else:
                blocks.append("".join(block))
                block = None
        elif block is not None:
            block.append(line)
    missing = []
    for path in files:
        with open(path, encoding="utf-8") as f:
            if f.read() not in blocks:
                missing.append(path)
    if missing:
        sys.exit(f"{readme} does not quote these files as they are now, each whole in one "
                 "fenced block: " + ", ".join(missing))


if __name__ == "__main__":
    if len(sys.argv) >= 4 and sys.argv[1] == "run":
        run(sys.argv[2], sys.argv[3], sys.argv[4:])
    elif len(sys.argv) == 5 and sys.argv[1] == "outside":
        outside(sys.argv[2], sys.argv[3], sys.argv[4])
    elif len(sys.argv) >= 4 and sys.argv[1] == "quoted":
        quoted(sys.argv[2], sys.argv[3:])
    else:
        sys.exit(__doc__)
