#!/usr/bin/env python3
"""Keeps the examples and what the README says of them true.

  check_examples.py run PROGRAM PNG [OPTION...]
                                          runs the minimal example headless, with
                                          these runner options, and checks its frame
  check_examples.py quoted README FILE... checks that the README quotes each
                                          file whole, as one fenced block
  check_examples.py subdirectory EXAMPLE VELMORA JOBS FOLDER
                                          copies the minimal example out of the
                                          tree into FOLDER, as a user would,
                                          adds a test of its own and builds it
                                          there (Debug) with VELMORA's source
                                          tree as the README says, with every
                                          public header compiled under strict
                                          warnings of the project's; runs its
                                          CTest and the program
  check_examples.py installed EXAMPLE BUILD JOBS PREFIX
                                          installs Velmora's build BUILD into
                                          PREFIX and builds a copy of the
                                          example against it; runs it
  check_examples.py pkg-config EXAMPLE CONSUMER PREFIX FOLDER
                                          builds the example with the flags of
                                          the pkg-config modules installed in
                                          PREFIX alone, and runs it; links
                                          CONSUMER's plugin so and checks what
                                          it exports
  check_examples.py sanitized-link EXAMPLE VELMORA FOLDER
                                          configures the example with
                                          VELMORA's source tree sanitized: its
                                          program links the sanitizers
  check_examples.py build-type VELMORA    configures VELMORA on its own without
                                          a build type: it builds Release
  check_examples.py package CHECK CONSUMER PREFIX
                                          configures the project CONSUMER
                                          against the Velmora installed in
                                          PREFIX as CHECK says: version,
                                          components, scope, shared-library,
                                          old-consumer, two-plugins
  check_examples.py configurations EXAMPLE BUILD DEBUG_BUILD JOBS FOLDER
                                          installs BUILD and the Debug build
                                          DEBUG_BUILD into one prefix; each
                                          configuration of the example links
                                          its own libraries
  check_examples.py compile-commands OWN_BUILD SUBDIRECTORY_BUILD
                                          only Velmora's own build writes
                                          compile_commands.json
  check_examples.py symbols ARCHIVE...    every global symbol that the archives
                                          define is in Velmora's namespaces, and
                                          hidden where it names them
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


def with_own_native_folder(source, velmora):
    """Gives the project copied to SOURCE a native/ folder of its own, first
    on its include path, holding a header of each name that Velmora's host
    layer has, each of which stops the compile when Velmora's headers or the
    example take it for Velmora's."""
    host = os.path.join(velmora, "src", "native")
    for folder, _, names in os.walk(host):
        own = os.path.join(source, "native", os.path.relpath(folder, host))
        os.makedirs(own, exist_ok=True)
        for name in names:
            if name.endswith(".h"):
                with open(os.path.join(own, name), "w", encoding="utf-8") as f:
                    f.write("#error the project's own native/ header was taken for Velmora's\n")
    with open(os.path.join(source, "CMakeLists.txt"), "a", encoding="utf-8") as f:
        f.write("# The project's own folders come first on its include path.\n"
                "target_include_directories(minimal BEFORE PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})\n")


def fresh_folder(folder):
    """FOLDER, emptied: the package tests read what a run leaves there."""
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    return folder


def cache_entry(build, name):
    with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8") as f:
        found = re.search(rf"^{name}:[A-Z]+=(.*)$", f.read(), re.MULTILINE)
    return found.group(1) if found else None


def subdirectory(example, velmora, jobs, folder):
    """The example as a user's project that has tests of its own and adds
    Velmora's source tree: its CTest holds its own test alone, and Velmora's
    headers compile under the project's strict warnings. It builds Debug,
    with Velmora's install rules, and leaves its build in FOLDER for
    the tests of the compile commands and of a prefix shared by Debug and
    Release."""
    folder = fresh_folder(folder)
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
    # Configured without a build type, the project keeps its empty one.
    command(*configure, f"-DVELMORA_SOURCE_DIR={velmora}")
    if cache_entry(build, "CMAKE_BUILD_TYPE") != "":
        sys.exit("Velmora, added as a subdirectory, changed the project's build type")
    shutil.rmtree(build)
    lists = os.path.join(source, "CMakeLists.txt")
    with open(lists, encoding="utf-8") as f:
        text = f.read()
    # Testing enabled before Velmora is added, as a project's first lines do.
    text = text.replace("project(minimal LANGUAGES CXX)\n",
                        "project(minimal LANGUAGES CXX)\nenable_testing()\n", 1)
    text += ("add_test(NAME minimal_runs COMMAND minimal --headless --frames 2 "
             "--png minimal_test.png)\n")
    text += strict_headers(velmora, source)
    with open(lists, "w", encoding="utf-8") as f:
        f.write(text)
    with_own_native_folder(source, velmora)
    # The framework builds once more here, unoptimised, which compiles
    # quickest; as Debug, its libraries are those of a Debug install too.
    started = time.monotonic()
    command(*configure, f"-DVELMORA_SOURCE_DIR={velmora}", "-DCMAKE_BUILD_TYPE=Debug",
            "-DVELMORA_INSTALL=ON")
    command("cmake", "--build", build, "-j", jobs)
    print(f"configured and built outside the tree in {time.monotonic() - started:.0f} s")
    listed = command("ctest", "-N", cwd=build)
    if "minimal_runs" not in listed or "Total Tests: 1\n" not in listed:
        sys.exit(f"the project's CTest should hold its one test alone:\n{listed}")
    command("ctest", "--output-on-failure", cwd=build)
    run(os.path.join(build, "minimal"), os.path.join(folder, "minimal.png"))


# A project's own strict warnings: Velmora's headers, not system headers
# on this route, must compile clean under them.
STRICT_WARNINGS = "-Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Werror"


def strict_headers(velmora, source):
    """Writes into SOURCE a translation unit that includes every public
    header of VELMORA, and returns the CMake lines of a target of the
    project's that compiles it with STRICT_WARNINGS."""
    headers = sorted(os.path.join(prefix, os.path.relpath(os.path.join(folder, name), root))
                     for prefix, root in (("velmora/native", os.path.join(velmora, "src", "native")),
                                          ("velmora", os.path.join(velmora, "src", "velmora")))
                     for folder, _, names in os.walk(root)
                     for name in names if name.endswith(".h"))
    with open(os.path.join(source, "strict_headers.cpp"), "w", encoding="utf-8") as f:
        f.writelines(f'#include "{header}"\n' for header in headers)
    return ("add_library(strict_headers OBJECT strict_headers.cpp)\n"
            f"target_compile_options(strict_headers PRIVATE {STRICT_WARNINGS})\n"
            "target_link_libraries(strict_headers PRIVATE Velmora::velmora "
            "Velmora::velmora_window)\n")


def sanitized_link(example, velmora, folder):
    """The example adding Velmora's source tree with VELMORA_SANITIZE on:
    its program's link brings the sanitizers' runtime, which the libraries
    call. Configured only, the link line read from the build."""
    folder = fresh_folder(folder)
    source, build = copy_example(example, folder)
    command("cmake", "-S", source, "-B", build, "-G", "Ninja", f"-DVELMORA_SOURCE_DIR={velmora}",
            "-DVELMORA_SANITIZE=ON", *WITHOUT_TEST_TOOLS)
    link = command("ninja", "-C", build, "-t", "commands", "minimal").splitlines()[-1]
    if "-fsanitize=address,undefined" not in link:
        sys.exit(f"the sanitized libraries' program links without the sanitizers:\n{link}")


def installed(example, velmora_build, jobs, prefix):
    """Velmora's libraries, as this build made them, installed into PREFIX
    (left there for the package tests); the example, given a native/ folder
    of its own, found them there with find_package, compiling only its own
    source."""
    prefix = fresh_folder(prefix)
    command("cmake", "--install", velmora_build, "--prefix", prefix)
    check_installed_headers(os.path.join(prefix, "include"))
    with tempfile.TemporaryDirectory(prefix="velmora_installed_") as folder:
        source, build = copy_example(example, folder)
        with_own_native_folder(source, os.path.join(os.path.dirname(example), ".."))
        command("cmake", "-S", source, "-B", build, "-G", "Ninja", f"-DCMAKE_PREFIX_PATH={prefix}",
                *WITHOUT_TEST_TOOLS)
        command("cmake", "--build", build, "-j", jobs)
        run(os.path.join(build, "minimal"), os.path.join(folder, "minimal.png"))


def pkg_config_build(example, consumer, prefix, folder):
    """Without CMake: the example compiled and linked with the flags of the
    installed pkg-config module velmora-window alone, run headless; the
    package consumer's plugin linked with those of velmora keeps what
    Velmora's archives brought to itself; and the consumer's version check
    compiled with those of velmora, whose version is the package's."""
    folder = fresh_folder(folder)
    env = dict(os.environ, PKG_CONFIG_PATH=os.path.join(prefix, "lib", "pkgconfig"))
    flags = command("pkg-config", "--cflags", "--libs", "velmora-window", env=env).split()
    program = os.path.join(folder, "minimal")
    command("c++", os.path.join(example, "main.cpp"), "-o", program, *flags)
    run(program, os.path.join(folder, "minimal.png"))
    # A plugin of the project's, its own code built without GNU unique
    # symbols, linked with the module velmora's flags: nothing that Velmora's
    # archives brought is exported or keeps it loaded.
    cflags = command("pkg-config", "--cflags", "velmora", env=env).split()
    own = os.path.join(folder, "quad_plugin.o")
    unique_off = [] if "clang" in command("c++", "--version") else ["-fno-gnu-unique"]
    command("c++", "-c", "-fPIC", "-fvisibility=hidden", "-fvisibility-inlines-hidden",
            *unique_off, "-DQUAD_COLOUR=0xFF0000", os.path.join(consumer, "quad_plugin.cpp"),
            "-o", own, *cflags)
    plugin = os.path.join(folder, "libquad_plugin.so")
    command("c++", "-shared", own, "-o", plugin,
            *command("pkg-config", "--libs", "velmora", env=env).split())
    faults = kept_inside(plugin, own)
    if faults:
        sys.exit("a plugin linked with the flags of pkg-config's module velmora:\n  " +
                 "\n  ".join(faults))
    version = command("pkg-config", "--modversion", "velmora", env=env).strip()
    flags = command("pkg-config", "--cflags", "velmora", env=env).split()
    command("c++", "-fsyntax-only", f'-DPACKAGE_VERSION="{version}"',
            os.path.join(consumer, "version.cpp"), *flags)


def configure_consumer(consumer, prefix, build, *options, env=None):
    """The project CONSUMER configured in BUILD against the Velmora installed
    in PREFIX, in the environment ENV (this one when None): the finished
    process (its output: stdout, stderr). A check configures its cases in one
    BUILD, finding the compiler once."""
    return subprocess.run(["cmake", "-S", consumer, "-B", build, "-G", "Ninja",
                           f"-DCMAKE_PREFIX_PATH={prefix}", *WITHOUT_TEST_TOOLS, *options],
                          capture_output=True, text=True, env=env)


def without_sdl2(folder):
    """An environment whose pkg-config finds every module of this machine but
    sdl2: a folder of links to their .pc files, which PKG_CONFIG_LIBDIR names
    alone."""
    folder = fresh_folder(folder)
    searched = command("pkg-config", "--variable", "pc_path", "pkg-config").strip().split(":")
    searched += os.environ.get("PKG_CONFIG_PATH", "").split(":")
    for place in filter(os.path.isdir, searched):
        for name in os.listdir(place):
            link = os.path.join(folder, name)
            if name.endswith(".pc") and name != "sdl2.pc" and not os.path.exists(link):
                os.symlink(os.path.join(place, name), link)
    if not os.path.exists(os.path.join(folder, "cairo.pc")):
        sys.exit(f"no module's .pc file found in pkg-config's folders {searched}")
    return dict(os.environ, PKG_CONFIG_LIBDIR=folder, PKG_CONFIG_PATH="")


def not_found_reason(done):
    """The reason that find_package gives for a package that set its
    _FOUND false, on one line."""
    reason = done.stderr.partition("Reason given by package:")[2]
    return " ".join(reason.partition("\n\n\n")[0].split())


def consumer_says(done, what):
    """What the package consumer reported of WHAT ("package_consumer: WHAT ...")."""
    found = re.search(rf"^-- package_consumer: {what} ?(.*)$", done.stdout, re.MULTILINE)
    return found.group(1) if found else None


def velmora_version():
    """The version that Velmora's project() sets, the one place of it, as
    (major, minor)."""
    lists = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "CMakeLists.txt")
    with open(lists, encoding="utf-8") as f:
        found = re.search(r"project\(Velmora VERSION (\d+)\.(\d+)", f.read())
    if not found:
        sys.exit(f"{lists} sets no version in project(Velmora VERSION ...)")
    return int(found.group(1)), int(found.group(2))


def package_version(consumer, prefix, folder):
    """The installed version (major.minor) serves a request for itself or an
    older minor version of the same major one, and refuses a newer or
    another major version; its Velmora::VERSION is the package's."""
    folder = fresh_folder(folder)
    build = os.path.join(folder, "build")
    major, minor = velmora_version()
    version = f"{major}.{minor}"
    failures = []
    for asked, served in ((version, True), (f"{major}.0", True), (f"{major}.{minor + 1}", False),
                          (f"{major + 1}.0", False), (f"{major - 1}.9", False)):
        done = configure_consumer(consumer, prefix, build, f"-DVERSION_ASKED={asked}")
        if served and done.returncode != 0:
            failures.append(f"{asked} asked: refused\n{done.stderr[-2000:]}")
        elif not served and (done.returncode == 0 or f"version: {version}" not in done.stderr):
            failures.append(f"{asked} asked: not refused naming the installed {version} "
                            f"(status {done.returncode})\n{done.stderr[-2000:]}")
    if failures:
        sys.exit("find_package(Velmora <version> CONFIG):\n  " + "\n  ".join(failures))
    configure_consumer(consumer, prefix, build, f"-DVERSION_ASKED={version}")
    command("cmake", "--build", build, "--target", "velmora_version")


def package_components(consumer, prefix, folder):
    """Components: velmora_native, velmora and velmora_window; any other is
    refused by name. SDL2 is looked for, and the window imported, only when
    velmora_window is asked for or no component is. Without SDL2, an
    optional velmora_window is left out and the rest found; a required one,
    or no component asked for, is refused saying what to do (a message
    without stray list separators)."""
    folder = fresh_folder(folder)
    build = os.path.join(folder, "build")
    no_sdl2 = without_sdl2(os.path.join(folder, "pkgconfig"))
    refused_by_name = "Velmora has no component no_such_component"
    headless = "COMPONENTS velmora, which needs no SDL2"
    optional = "among the OPTIONAL_COMPONENTS; COMPONENTS velmora needs no SDL2"
    failures = []
    # The case, its environment, the components asked for, the optional
    # ones, and whether the window is imported (or what the refusal says).
    for name, env, asked, optionally, window in (
            ("no component", None, "", "", True),
            ("the framework alone", None, "velmora", "", False),
            ("the host layer alone", None, "velmora_native", "", False),
            ("all three", None, "velmora_native;velmora;velmora_window", "", True),
            ("the window optional", None, "velmora", "velmora_window", True),
            ("an unknown one", None, "no_such_component", "", refused_by_name),
            ("an unknown one beside a known one", None, "velmora;no_such_component", "",
             refused_by_name),
            ("an unknown optional one", None, "velmora", "no_such_component", False),
            ("without SDL2, the window optional", no_sdl2, "velmora", "velmora_window", False),
            ("without SDL2, the framework alone", no_sdl2, "velmora", "", False),
            ("without SDL2, no component", no_sdl2, "", "", headless),
            ("without SDL2, the window asked for", no_sdl2, "velmora;velmora_window", "",
             optional)):
        # Each environment in a build of its own: pkg-config's results are
        # not cached, but the compiler's checks are.
        done = configure_consumer(consumer, prefix, build + ("_no_sdl2" if env else ""),
                                  f"-DCOMPONENTS_ASKED={asked}",
                                  f"-DOPTIONAL_COMPONENTS_ASKED={optionally}", env=env)
        if isinstance(window, str):
            reason = not_found_reason(done)
            if done.returncode == 0 or window not in reason:
                failures.append(f"{name}: not refused saying \"{window}\" (status "
                                f"{done.returncode})\n{done.stderr[-2000:]}")
            elif re.search(r";\s*;|;\S|setup\.sh", reason):
                failures.append(f"{name}: a stray list separator or a script of the source "
                                f"tree in the message: {reason}")
            continue
        if done.returncode != 0:
            failures.append(f"{name}: refused\n{done.stderr[-2000:]}")
            continue
        imported = (consumer_says(done, "imported") or "").split(";")
        for target in ("Velmora::velmora", "Velmora::velmora_native"):
            if target not in imported:
                failures.append(f"{name}: no {target}")
        for target in ("Velmora::velmora_window", "PkgConfig::Velmora_SDL2"):
            if (target in imported) != window:
                failures.append(f"{name}: {target} {'missing' if window else 'imported'}")
        if "velmora_window" in asked + optionally and \
                consumer_says(done, "window found") != str(window).upper():
            failures.append(f"{name}: Velmora_velmora_window_FOUND is "
                            f"\"{consumer_says(done, 'window found')}\", not {window}")
    if failures:
        sys.exit("find_package(Velmora CONFIG REQUIRED COMPONENTS ...):\n  " +
                 "\n  ".join(failures))


def package_scope(consumer, prefix, folder):
    """Found, the package leaves only targets of Velmora's own names (and
    ZLIB::ZLIB, which find_dependency(ZLIB) makes as the project's own
    find_package(ZLIB) would), no command of its lookups, no cache entry of
    its lookups, and the project's own PkgConfig::PNG is what the project
    asked for."""
    folder = fresh_folder(folder)
    build = os.path.join(folder, "build")
    done = configure_consumer(consumer, prefix, build)
    if done.returncode != 0:
        sys.exit(f"the package consumer did not configure:\n{done.stderr[-4000:]}")
    # Its lookups leave no entry in the project's cache but where the
    # package is.
    with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8") as f:
        cached = re.findall(r"^([^#/\s][^:=]*Velmora[^:=]*):", f.read(), re.MULTILINE)
    cached = [name for name in cached if name != "Velmora_DIR"]
    failures = [f"imported target {target}"
                for target in (consumer_says(done, "imported") or "").split(";")
                if not re.match(r"(Velmora::|PkgConfig::Velmora_|ZLIB::ZLIB$)", target)]
    if consumer_says(done, "the command velmora_find_modules") is not None:
        failures.append("the command velmora_find_modules")
    if cached:
        failures.append(f"{len(cached)} cache entries: {', '.join(cached[:5])}, ...")
    links = consumer_says(done, "its own PkgConfig::PNG links") or ""
    if not re.search(r"libz\.", links):
        failures.append(f"the project's own PkgConfig::PNG links {links}, without zlib")
    if failures:
        sys.exit("find_package(Velmora CONFIG) left in the project's scope:\n  " +
                 "\n  ".join(failures))


def package_old_consumer(consumer, prefix, folder):
    """A project written for an old CMake (cmake_minimum_required 3.2, and
    so its policies) finds the package and compiles against it."""
    folder = fresh_folder(folder)
    source = os.path.join(folder, "old_consumer")
    shutil.copytree(consumer, source)
    lists = os.path.join(source, "CMakeLists.txt")
    with open(lists, encoding="utf-8") as f:
        text = f.read()
    old = re.sub(r"cmake_minimum_required\(VERSION [0-9.]+\)",
                 "cmake_minimum_required(VERSION 3.2)", text, count=1)
    if old == text:
        sys.exit(f"{lists} has no cmake_minimum_required line to change")
    with open(lists, "w", encoding="utf-8") as f:
        f.write(old)
    build = os.path.join(folder, "build")
    # Without the window: its shared library takes a source beside the
    # consumer's folder, which the copy does not have.
    done = configure_consumer(source, prefix, build, "-DCOMPONENTS_ASKED=velmora",
                              f"-DVERSION_ASKED={velmora_version()[0]}.0")
    if done.returncode != 0:
        sys.exit(f"a project of cmake_minimum_required(VERSION 3.2) did not find Velmora:\n"
                 f"{done.stderr[-4000:]}")
    command("cmake", "--build", build, "--target", "velmora_version")


def package_shared_library(consumer, prefix, folder):
    """A shared library of the project's links Velmora's static libraries
    (position-independent), and a program that links it draws the minimal
    example's frame."""
    folder = fresh_folder(folder)
    build = os.path.join(folder, "build")
    done = configure_consumer(consumer, prefix, build)
    if done.returncode != 0:
        sys.exit(f"the package consumer did not configure:\n{done.stderr[-4000:]}")
    command("cmake", "--build", build, "--target", "run_minimal_scene", "-j", "2")
    run(os.path.join(build, "run_minimal_scene"), os.path.join(folder, "minimal.png"))


def kept_inside(library, own_object):
    """What the shared library LIBRARY exports beyond what its own code (the
    object OWN_OBJECT) defines, and the GNU unique symbols that it holds,
    which keep it loaded: a line for each fault."""
    name = os.path.basename(library)
    own = command("nm", "--defined-only", "--extern-only", "--format=posix", own_object)
    exported = command("nm", "-D", "--defined-only", "--format=posix", library)
    brought = sorted({line.split(" ")[0] for line in exported.splitlines()} -
                     {line.split(" ")[0] for line in own.splitlines()})
    faults = []
    if brought:
        faults.append(f"{name} exports {len(brought)} symbols that its own code does not "
                      f"define: {', '.join(brought[:5])}")
    unique = [line.split()[-1] for line in command("readelf", "--dyn-syms", "-W",
                                                   library).splitlines()
              if " UNIQUE " in line]
    if unique:
        faults.append(f"{name} holds {len(unique)} GNU unique symbols, so it is never "
                      f"unloaded: {', '.join(unique[:5])}")
    return faults


def package_two_plugins(consumer, prefix, folder):
    """Two plugins of the project's, each a shared library that links its
    own copy of Velmora and keeps a scene (a red quad, a blue one), their
    own code built without GNU unique symbols: loaded into one program with
    RTLD_LOCAL, each frame shows its own plugin's quad, and each leaves the
    process at dlclose and comes back afresh. Neither exports a symbol of
    Velmora's, nor anything that Velmora's archives brought (only what its
    own code defines), nor holds a GNU unique symbol; loaded with
    RTLD_GLOBAL, neither binds a symbol to the other."""
    folder = fresh_folder(folder)
    build = os.path.join(folder, "build")
    done = configure_consumer(consumer, prefix, build)
    if done.returncode != 0:
        sys.exit(f"the package consumer did not configure:\n{done.stderr[-4000:]}")
    command("cmake", "--build", build, "--target", "quad_plugin_red", "quad_plugin_blue",
            "run_two_plugins", "-j", "2")
    plugins = [os.path.join(build, f"libquad_plugin_{colour}.so") for colour in ("red", "blue")]
    failures = []
    for colour, plugin in zip(("red", "blue"), plugins):
        name = os.path.basename(plugin)
        exported = command("nm", "-D", "-C", "--defined-only", plugin)
        failures += [f"{name} exports {line.split(' ', 2)[2]}"
                     for line in exported.splitlines()
                     if len(line.split(" ", 2)) == 3 and
                     re.search(r"(native|velmora|app)::", line.split(" ", 2)[2])]
        failures += kept_inside(plugin, os.path.join(build, "CMakeFiles",
                                                     f"quad_plugin_{colour}.dir",
                                                     "quad_plugin.cpp.o"))
    program = os.path.join(build, "run_two_plugins")
    done = subprocess.run([program, *plugins], capture_output=True, text=True, timeout=120)
    if done.returncode != 0:
        failures.append(f"the program that loads, unloads and reloads both ended with status "
                        f"{done.returncode}:\n{done.stderr[-4000:]}")
    # The loader says what it binds (LD_DEBUG=bindings) into a file of its own.
    log = os.path.join(folder, "bindings")
    done = subprocess.run([program, "--global", *plugins], capture_output=True, text=True,
                          timeout=120, env=dict(os.environ, LD_DEBUG="bindings",
                                                LD_DEBUG_OUTPUT=log))
    if done.returncode != 0:
        failures.append(f"the program that loads both with RTLD_GLOBAL ended with status "
                        f"{done.returncode}:\n{done.stderr[-4000:]}")
    between = set()
    for name in os.listdir(folder):
        if name.startswith("bindings."):
            with open(os.path.join(folder, name), encoding="utf-8") as f:
                for line in f:
                    bound = re.search(r"binding file (\S+) \[\d+\] to (\S+) \[\d+\]: "
                                      r"\S+ symbol `([^']+)'", line)
                    if bound and bound.group(1) != bound.group(2) and \
                            {bound.group(1), bound.group(2)} <= set(plugins):
                        between.add(f"{os.path.basename(bound.group(1))} to "
                                    f"{os.path.basename(bound.group(2))}: {bound.group(3)}")
    if between:
        failures.append(f"with RTLD_GLOBAL, {len(between)} symbols bind one plugin to the "
                        f"other: {', '.join(sorted(between)[:5])}")
    if failures:
        sys.exit("two plugins that link Velmora, in one process:\n  " + "\n  ".join(failures))


def configurations(example, velmora_build, debug_build, jobs, folder):
    """A release build and a Debug build of Velmora installed into one
    prefix: each configuration of a project links its own libraries (a
    release configuration the nearest one installed; no build type an
    optimised one)."""
    folder = fresh_folder(folder)
    prefix = os.path.join(folder, "prefix")
    command("cmake", "--install", velmora_build, "--prefix", prefix)
    command("cmake", "--install", debug_build, "--prefix", prefix)
    source, _ = copy_example(example, folder)
    failures = []
    for config, postfix in (("Debug", "d"), ("Release", ""), ("RelWithDebInfo", ""),
                            ("MinSizeRel", ""), ("", "")):
        build = os.path.join(folder, f"build_{config or 'none'}")
        command("cmake", "-S", source, "-B", build, "-G", "Ninja",
                f"-DCMAKE_PREFIX_PATH={prefix}", f"-DCMAKE_BUILD_TYPE={config}",
                *WITHOUT_TEST_TOOLS)
        link = command("ninja", "-C", build, "-t", "commands", "minimal").splitlines()[-1]
        linked = sorted(re.findall(r"/lib(velmora(?:_native|_window)?)(d?)\.a\b", link))
        want = sorted((name, postfix) for name in ("velmora", "velmora_native", "velmora_window"))
        if linked != want:
            failures.append(f"{config or 'no build type'} links {linked} instead of {want}")
        elif config in ("Debug", "Release"):
            command("cmake", "--build", build, "-j", jobs)
            run(os.path.join(build, "minimal"), os.path.join(build, "minimal.png"))
    if failures:
        sys.exit("Debug and release libraries in one prefix:\n  " + "\n  ".join(failures))


def compile_commands(own_build, subdirectory_build):
    """Velmora writes compile_commands.json in its own build only, not in
    the build of a project that adds it as a subdirectory."""
    failures = [f"{build}: {'no' if wanted else 'a'} compile_commands.json"
                for build, wanted in ((own_build, True), (subdirectory_build, False))
                if os.path.exists(os.path.join(build, "compile_commands.json")) != wanted]
    if failures:
        sys.exit("\n".join(failures))


def check_installed_headers(include):
    """The headers are installed below one folder of Velmora's own, which
    holds Velmora's include root alone, and every header that an installed
    header includes by its own path is installed too."""
    if os.listdir(include) != ["Velmora"]:
        sys.exit(f"{include} should hold Velmora's folder alone: {sorted(os.listdir(include))}")
    include = os.path.join(include, "Velmora")
    if os.listdir(include) != ["velmora"]:
        sys.exit(f"{include} should hold the include root velmora/ alone: "
                 f"{sorted(os.listdir(include))}")
    headers = set()
    for folder, _, names in os.walk(include):
        headers.update(os.path.relpath(os.path.join(folder, name), include)
                       for name in names if name.endswith(".h"))
    if not {"velmora/native/Class.h", "velmora/core/Velmora.h",
            "velmora/core/VelmoraVersion.h"} <= headers:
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


# What the compiler names after an entity ("vtable for native::Value").
GENERATED = re.compile(r"(typeinfo name for |typeinfo for |vtable for |VTT for |guard variable for "
                       r"|TLS init function for |TLS wrapper function for |non-virtual thunk to "
                       r"|virtual thunk to |covariant return thunk to |construction vtable for "
                       r"|reference temporary #\d+ for )+")


def qualified_name(symbol):
    """The qualified name of a demangled symbol, without what the compiler
    adds around it (its return type, parameters, "vtable for")."""
    symbol = GENERATED.sub("", symbol).removeprefix("decltype(auto) ")
    depth, end, start = 0, len(symbol), 0
    for i, c in enumerate(symbol):
        if symbol.startswith("operator", i):
            break  # the name so far is the scope of the operator
        if c in "<(":
            if c == "(" and depth == 0:
                end = i
                break
            depth += 1
        elif c in ">)":
            depth -= 1
        elif c == " " and depth == 0:
            start = i + 1  # what came before was the return type
    return symbol[start:end]


def symbols(archives):
    """Every global symbol that the archives define is named in velmora::
    (the host layer's in velmora::native::) or, for the application, app::; the standard library's templates instantiated for
    them (weak, shared by every user) are the compiler's."""
    failures = []
    for archive in archives:
        listed = command("nm", "-C", "--defined-only", "--extern-only", archive)
        member = archive
        for line in listed.splitlines():
            if line.endswith(":"):
                member = line[:-1]
                continue
            parts = line.split(" ", 2)
            if len(parts) != 3:
                continue
            kind, symbol = parts[1], parts[2]
            name = qualified_name(symbol)
            if re.match(r"(velmora|app)::", name):
                continue
            # Weak, the same in every user: the standard library's templates,
            # the type information of a function type (for std::function),
            # and DW.ref.* (a hidden reference of position-independent
            # exception tables).
            if kind in "WVu" and (re.match(r"(std|__gnu_cxx)::|DW\.ref\.", name) or
                                  symbol.startswith("typeinfo")):
                continue
            failures.append(f"{os.path.basename(archive)}({member}): {kind} {symbol}")
    if failures:
        sys.exit("global symbols outside Velmora's namespaces (put them in one, or give them "
                 "internal linkage):\n  " + "\n  ".join(failures))
    # Hidden, every one that names Velmora's types stays inside the program
    # or shared library that links the archives (an enumeration takes no
    # visibility from the build: wrap it in a class before a container of
    # the standard library holds it).
    for archive in archives:
        listed = command("readelf", "-sW", "-C", archive)
        member = archive
        for line in listed.splitlines():
            if line.startswith("File: "):
                member = line[len("File: "):]
                continue
            fields = line.split(None, 7)
            if len(fields) != 8 or not fields[0].endswith(":"):
                continue
            bind, visibility, section, symbol = fields[4], fields[5], fields[6], fields[7]
            if bind != "LOCAL" and section != "UND" and visibility != "HIDDEN" and \
                    re.search(r"(native|velmora|app)::", symbol):
                failures.append(f"{os.path.basename(member)}: {bind} {visibility} {symbol}")
    if failures:
        sys.exit("symbols of Velmora's that a shared library linking it would export (build "
                 "the libraries with hidden visibility):\n  " + "\n  ".join(failures))


PACKAGE_CHECKS = {"version": package_version, "components": package_components,
                  "scope": package_scope, "shared-library": package_shared_library,
                  "old-consumer": package_old_consumer, "two-plugins": package_two_plugins}

if __name__ == "__main__":
    if len(sys.argv) >= 4 and sys.argv[1] == "run":
        run(sys.argv[2], sys.argv[3], sys.argv[4:])
    elif len(sys.argv) == 6 and sys.argv[1] == "subdirectory":
        subdirectory(*sys.argv[2:])
    elif len(sys.argv) == 5 and sys.argv[1] == "sanitized-link":
        sanitized_link(*sys.argv[2:])
    elif len(sys.argv) == 6 and sys.argv[1] == "pkg-config":
        pkg_config_build(*sys.argv[2:])
    elif len(sys.argv) == 6 and sys.argv[1] == "installed":
        installed(*sys.argv[2:])
    elif len(sys.argv) == 6 and sys.argv[1] == "package" and sys.argv[2] in PACKAGE_CHECKS:
        PACKAGE_CHECKS[sys.argv[2]](*sys.argv[3:])
    elif len(sys.argv) == 7 and sys.argv[1] == "configurations":
        configurations(*sys.argv[2:])
    elif len(sys.argv) == 4 and sys.argv[1] == "compile-commands":
        compile_commands(*sys.argv[2:])
    elif len(sys.argv) >= 3 and sys.argv[1] == "symbols":
        symbols(sys.argv[2:])
    elif len(sys.argv) == 3 and sys.argv[1] == "build-type":
        default_build_type(sys.argv[2])
    elif len(sys.argv) >= 4 and sys.argv[1] == "quoted":
        quoted(sys.argv[2], sys.argv[3:])
    else:
        sys.exit(__doc__)
