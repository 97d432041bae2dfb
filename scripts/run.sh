#!/usr/bin/env bash
# Installs what is missing, builds and starts the application. With a display
# (DISPLAY or WAYLAND_DISPLAY set) it opens a window and shows the scene until
# the window is closed (or Esc). Without one it runs headless and writes a PNG
# of the frame to build/velmora.png (scripts/run_app.sh picks the mode).
# Runner options pass through: --size WxH in either mode; --headless --frames
# N --png FILE picks the headless run; --help lists them.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/release -j "$(nproc)" --target velmora_app
exec bash scripts/run_app.sh build/release/src/app/velmora_app build/velmora.png "$@"
