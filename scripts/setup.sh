#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running need.
# Idempotent: skips apt-get when every package is already present.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config clang-format
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri
  libturbojpeg0-dev libpng-dev
  libcairo2-dev libpango1.0-dev fontconfig fonts-dejavu-core libpugixml-dev
  python3
  libsdl2-dev xvfb xauth libx11-dev
  # The window tests set a keyboard layout of another language.
  x11-xkb-utils xkb-data
  libsfml-dev
  # The fuzz targets: clang, its libFuzzer and sanitizer runtimes, llvm-symbolizer.
  clang libclang-rt-14-dev llvm
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${PACKAGES[@]}"
fi
