#!/usr/bin/env python3
"""Keeps the examples and what the README says of them true.

  check_examples.py run PROGRAM PNG [OPTION...]
                                          runs the minimal example headless, with
                                          these runner options, and checks its frame
  check_examples.py quoted README FILE... checks that the README quotes each
                                          file whole, as one fenced block
  check_examples.py subdirectory EXAMPLE VELMORA JOBS
                                          copies the minimal example out of the
                                          tree, as a user would, adds a test of
                                          its own and builds it there with
                                          VELMORA's source tree as the README
                                          says; runs its CTest and the program
  check_examples.py installed EXAMPLE BUILD JOBS
                                          installs Velmora's build BUILD into a
                                          temporary prefix and builds a copy of
                                          the example against it; runs it
  check_examples.py build-type VELMORA    configures VELMORA on its own without
                                          a build type: it builds Release
"""
import os
import re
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


# Velmora's own tests and benchmarks must not be configured in a project that
# uses it: configuring finds none of what only they need.
WITHOUT_TEST_TOOLS = [f"-DCMAKE_DISABLE_FIND_PACKAGE_{name}=ON"
                      for name in ("GTest", "benchmark", "Python3", "X11", "SFML")]


def command(*arguments, **options):
    """Runs a command; ends the check with its output when it fails."""
    done = subprocess.run(arguments, capture_output=True, text=True, **options)
    if done.returncode != 0:
        sys.exit(f"{' '.join(arguments)} ended with status {done.returncode}:\n"
                 f"{done.stdout[-4000:]}{done.stderr[-4000:]}")
    return done.stdout


def copy_example(example, folder):
    source = os.path.join(folder, os.path.basename(example))
    shutil.copytree(example, source)
    return source, os.path.join(folder, "build")


def subdirectory(example, velmora, jobs):
    """The example as a user's project that has tests of its own and adds
    Velmora's source tree: its CTest holds its own test alone."""
    with tempfile.TemporaryDirectory(prefix="velmora_minimal_") as folder:
        source, build = copy_example(example, folder)
        configure = ["cmake", "-S", source, "-B", build, "-G", "Ninja"] + WITHOUT_TEST_TOOLS
        # Given neither route, the error says what to give.
        done = subprocess.run(configure + ["-DCMAKE_DISABLE_FIND_PACKAGE_Velmora=ON"],
                              capture_output=True, text=True)
        if done.returncode == 0 or not all(option in done.stderr for option in (
                "-DVELMORA_SOURCE_DIR=", "-DCMAKE_PREFIX_PATH=")):
            sys.exit("configuring without Velmora should fail and say what to give "
                     f"(status {done.returncode}):\n{done.stderr}")
        shutil.rmtree(build)
        lists = os.path.join(source, "CMakeLists.txt")
        with open(lists, encoding="utf-8") as f:
            text = f.read()
        # Testing enabled before Velmora is added, as a project's first lines do.
        text = text.replace("project(minimal LANGUAGES CXX)\n",
                            "project(minimal LANGUAGES CXX)\nenable_testing()\n", 1)
        text += ("add_test(NAME minimal_runs COMMAND minimal --headless --frames 2 "
                 "--png minimal_test.png)\n")
        with open(lists, "w", encoding="utf-8") as f:
            f.write(text)
        # The framework builds once more here, unoptimised (the consumer gave no
        # build type, and Velmora keeps its choice), which compiles quickest.
        started = time.monotonic()
        command(*configure, f"-DVELMORA_SOURCE_DIR={velmora}")
        command("cmake", "--build", build, "-j", jobs)
        print(f"configured and built outside the tree in {time.monotonic() - started:.0f} s")
        with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8") as f:
            if "CMAKE_BUILD_TYPE:STRING=\n" not in f.read():
                sys.exit("Velmora, added as a subdirectory, changed the project's build type")
        listed = command("ctest", "-N", cwd=build)
        if "minimal_runs" not in listed or "Total Tests: 1\n" not in listed:
            sys.exit(f"the project's CTest should hold its one test alone:\n{listed}")
        command("ctest", "--output-on-failure", cwd=build)
        run(os.path.join(build, "minimal"), os.path.join(folder, "minimal.png"))


def installed(example, velmora_build, jobs):
    """Velmora's libraries, as this build made them, installed into a prefix;
    the example found them there with find_package, compiling only its own
    source."""
    with tempfile.TemporaryDirectory(prefix="velmora_installed_") as folder:
        prefix = os.path.join(folder, "prefix")
        command("cmake", "--install", velmora_build, "--prefix", prefix)
        check_installed_headers(os.path.join(prefix, "include"))
        source, build = copy_example(example, folder)
        command("cmake", "-S", source, "-B", build, "-G", "Ninja", f"-DCMAKE_PREFIX_PATH={prefix}",
                *WITHOUT_TEST_TOOLS)
        command("cmake", "--build", build, "-j", jobs)
        run(os.path.join(build, "minimal"), os.path.join(folder, "minimal.png"))


def check_installed_headers(include):
    """Every header that an installed header includes by its own path is
    installed too."""
    headers = set()
    for folder, _, names in os.walk(include):
        headers.update(os.path.relpath(os.path.join(folder, name), include)
                       for name in names if name.endswith(".h"))
    if not any(h.startswith("velmora/") for h in headers) or "native/Class.h" not in headers:
        sys.exit(f"the install put no framework headers below {include}")
    missing = []
    for header in sorted(headers):
        with open(os.path.join(include, header), encoding="utf-8") as f:
            for line in f:
                included = re.match(r'\s*#\s*include\s*"([^"]+)"', line)
                if included and included.group(1) not in headers:
                    missing.append(f"{header} includes {included.group(1)}")
    if missing:
        sys.exit("installed headers include headers that are not installed:\n  " +
                 "\n  ".join(missing))


def default_build_type(velmora):
    """Velmora configured on its own with no build type builds Release, and
    says so."""
    with tempfile.TemporaryDirectory(prefix="velmora_build_type_") as folder:
        output = command("cmake", "-S", velmora, "-B", folder, "-G", "Ninja")
        with open(os.path.join(folder, "CMakeCache.txt"), encoding="utf-8") as f:
            cache = f.read()
        if "CMAKE_BUILD_TYPE:STRING=Release\n" not in cache:
            sys.exit("configured with no build type, Velmora should build Release")
        if "no build type given, building Release" not in output:
            sys.exit(f"configuring should say that it builds Release:\n{output}")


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
    elif len(sys.argv) == 5 and sys.argv[1] == "subdirectory":
        subdirectory(sys.argv[2], sys.argv[3], sys.argv[4])
    elif len(sys.argv) == 5 and sys.argv[1] == "installed":
        installed(sys.argv[2], sys.argv[3], sys.argv[4])
    elif len(sys.argv) == 3 and sys.argv[1] == "build-type":
        default_build_type(sys.argv[2])
    elif len(sys.argv) >= 4 and sys.argv[1] == "quoted":
        quoted(sys.argv[2], sys.argv[3:])
    else:
        sys.exit(__doc__)
