#!/usr/bin/env bash
# Checks the wall that docs/architecture.md draws around the host layer:
# - the system libraries' headers (EGL, GL, SDL, Cairo, Pango, fontconfig,
#   pugixml, zlib, libpng, libjpeg, libjpeg-turbo) are included only by
#   src/velmora/native's source files, SDL's only under src/velmora/native/runner/sdl, and
#   never by a header of src/velmora/native;
# - outside src/velmora/native only the files listed in ALLOWED below include them,
#   each a party beside the framework that a test or benchmark plays;
# - the framework and the application include no detail/ header of the host;
# - Velmora's headers are included through its own include root, src/
#   ("velmora/native/...", "velmora/<package>/..."), never as "native/..."
#   that a program's own folder could answer.
# Prints every include that breaks a rule and fails when there is one.
set -euo pipefail
cd "$(dirname "$0")/.."

LIBRARY='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](EGL/|GLES[0-9]*/|GL/|KHR/|SDL|cairo|pango/|fontconfig/|pugixml|pugiconfig|zlib\.h|zconf\.h|png\.h|pngconf\.h|jpeglib\.h|jerror\.h|jmorecfg\.h|jconfig\.h|turbojpeg\.h)'
SDL='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]SDL'
HOST_DETAIL='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]velmora/native/([^">]*/)?detail/'
OUTSIDE_ROOT='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]native/'

# Outside src/velmora/native, these alone may include the libraries' headers.
ALLOWED=(
    # Plays a window library that makes its own EGL context current.
    tests/velmora/native/display3D/GpuDeviceTest.cpp
    # The hand-written GL baselines that benchmarks measure against.
    bench/support/RawGlTarget.h
    bench/context3d_bench.cpp
    bench/render_path_bench.cpp
    # Draws the same scene with other 2D libraries, SDL2's renderer among them.
    bench/sprite_peers_bench.cpp
    # Writes the application's committed JPEG picture with libjpeg-turbo.
    tools/make_picture.cpp
)

failures=0
report() {
    echo "check_wall: $1  <- $2" >&2
    failures=$((failures + 1))
}

allowed() {
    local file
    for file in "${ALLOWED[@]}"; do
        [[ "$1" == "$file" ]] && return 0
    done
    return 1
}

# Every C++ file of the tree, build trees left out.
mapfile -t files < <(find src application tests bench tools fuzz examples -type f \
    \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' -o -name '*.inl' \) \
    2>/dev/null | sort)

# Each include of a library's header, as file:line:text.
while IFS= read -r hit; do
    file=${hit%%:*}
    case "$file" in
        src/velmora/native/*.cpp | src/velmora/native/*.cc)
            if [[ "$file" != src/velmora/native/runner/sdl/* ]] && grep -qE "$SDL" <<<"${hit#*:*:}"; then
                report "$hit" "SDL outside src/velmora/native/runner/sdl"
            fi
            ;;
        src/velmora/native/*)
            report "$hit" "a system library's header in a header of src/velmora/native"
            ;;
        *)
            allowed "$file" || report "$hit" "a system library's header outside src/velmora/native"
            ;;
    esac
done < <(grep -nHE "$LIBRARY" "${files[@]}" || true)

while IFS= read -r hit; do
    case "$hit" in
        src/velmora/native/*) ;;
        src/velmora/* | application/*)
            report "$hit" "the framework includes a detail/ header of the host"
            ;;
    esac
done < <(grep -nHE "$HOST_DETAIL" "${files[@]}" || true)

while IFS= read -r hit; do
    report "$hit" "a header of the host included outside Velmora's include root (velmora/native/...)"
done < <(grep -nHE "$OUTSIDE_ROOT" "${files[@]}" || true)

if ((failures > 0)); then
    echo "check_wall: $failures include(s) break the wall (docs/architecture.md, \"Layers and the wall\")" >&2
    exit 1
fi
echo "check_wall: ${#files[@]} files, the wall holds"
