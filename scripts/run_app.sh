#!/usr/bin/env bash
# Starts a built program as scripts/run.sh does: run_app.sh PROGRAM PNG
# [runner options]. With a display (DISPLAY or WAYLAND_DISPLAY set), or with
# --headless among the options, the program runs as it is asked to. Without a
# display it runs 10 frames headless and writes the last one to PNG, and says
# so only when the run ended well and the PNG is there.
set -euo pipefail
app=$1
png=$2
shift 2

for argument in "$@"; do
    if [ "$argument" = "--headless" ]; then exec "$app" "$@"; fi
done
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec "$app" "$@"
fi
# No frame of an earlier run may pass for this one's.
rm -f "$png"
# The framework starts after the first frame; the scene stands from the second.
"$app" --headless --frames 10 --png "$png" "$@"
if [ -f "$png" ]; then
    echo "No display: ran headless and wrote the frame to $(realpath "$png")"
fi
