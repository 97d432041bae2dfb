#!/usr/bin/env bash
# Installs what is missing, builds and starts the application. With a display
# (DISPLAY or WAYLAND_DISPLAY set) it opens a window and shows the scene until
# the window is closed (or Esc). Without one it runs headless and writes a PNG
# of the frame to build/velmora.png (scripts/run_app.sh picks the mode).
# Runner options pass through: --size WxH in either mode; --headless --frames
# N --png FILE picks the headless run; --help lists them.
set -euo pipefail

# --help (or -h) prints the usage at once, installing and building nothing.
# The text is the program's own (native::runner::RunnerOptions::usage), named
# after this script; a test of the application's compares the two.
for argument in "$@"; do
    if [ "$argument" = "--help" ] || [ "$argument" = "-h" ]; then
        program=$(basename "$0")
        cat <<EOF
usage: $program [--size WxH] [--show-stats]
       $program --headless --frames N --png FILE [--size WxH] [--show-stats]
       $program --help
Runs the application in a window, or without one for N frames, writing the last
frame to FILE as PNG. The framework starts once the GPU context has come, after
the first frame: the scene shows from the second frame on (N of 2 or more).
  --size WxH     the stage's size in pixels, 800x600 by default; each side 1 to
                 2048, the largest back buffer that every GPU profile draws
  --show-stats   the statistics overlay at the top left
  --help, -h     this text
EOF
        exit 0
    fi
done

cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/release -j "$(nproc)" --target velmora_app
exec bash scripts/run_app.sh build/release/application/velmora_app build/velmora.png "$@"
