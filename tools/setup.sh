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
  # The mutation sweep (tools/mutants) and its test.
  python3
  # The check of the state's fields (tools/field_use): clang's own reading of the sources.
  clang-14 libclang-14-dev libclang-cpp14-dev llvm-14-dev
  # The X server's core fonts: SDL's alerts are drawn with them, and show nowhere without.
  xfonts-base
)

missing=()
for package in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

# Runs one apt-get command; while another install holds the package
# manager's lock, waits for it (up to LOCK_WAIT seconds) instead of failing.
LOCK_WAIT=${QM_SETUP_LOCK_WAIT:-900}
apt_get() {
  local waited=0 out status
  while true; do
    status=0
    out=$(LC_ALL=C $SUDO env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=60 "$@" 2>&1) || status=$?
    if ((status == 0)); then
      [[ -n $out ]] && printf '%s\n' "$out" >&2
      return 0
    fi
    if ! grep -qE "Could not get lock|Unable to acquire|Unable to lock" <<<"$out" || ((waited >= LOCK_WAIT)); then
      printf '%s\n' "$out" >&2
      return "$status"
    fi
    if ((waited == 0)); then echo "[setup] another install holds the package manager's lock; waiting for it" >&2; fi
    sleep 5
    waited=$((waited + 5))
  done
}

if ((${#missing[@]})); then
  echo "[setup] installing: ${missing[*]}" >&2
  SUDO=""
  if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
  apt_get update -qq
  apt_get install -y -qq --no-install-recommends "${missing[@]}"
fi
