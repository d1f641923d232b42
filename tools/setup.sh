#!/usr/bin/env bash
# Installs what the build, the program and the tests need on Debian 12, as
# root; does nothing when everything is there already.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config lld
  libzstd-dev zlib1g-dev libfmt-dev libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libx11-dev libvulkan-dev mesa-vulkan-drivers vulkan-validationlayers glslang-dev glslang-tools
  libshaderc-dev spirv-tools
  libhidapi-dev libpng-dev libfreetype-dev libfontconfig-dev fonts-dejavu-core
  xvfb xauth xorriso sox ffmpeg
)

missing=()
for package in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if ((${#missing[@]})); then
  echo "[setup] installing: ${missing[*]}" >&2
  SUDO=""
  if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
fi
