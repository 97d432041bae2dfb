#!/usr/bin/env bash
# Installs what is missing, builds and starts the application. With a display
# (DISPLAY or WAYLAND_DISPLAY set) it opens a window and shows the scene until
# the window is closed (or Esc). Without one it runs headless and writes a PNG
# of the frame to build/velmora.png. Runner options pass through: --size WxH
# in either mode; --headless --frames N --png FILE picks the headless run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/release -j "$(nproc)" --target velmora_app
app=build/release/src/app/velmora_app

for argument in "$@"; do
    if [ "$argument" = "--headless" ]; then exec "$app" "$@"; fi
done
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec "$app" "$@"
fi
png=build/velmora.png
# The first frame comes before the GPU context; the scene stands from the second.
"$app" --headless --frames 10 --png "$png" "$@"
echo "No display: ran headless and wrote the frame to $(pwd)/$png"
