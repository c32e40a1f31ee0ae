#!/usr/bin/env bash
# Installs every Debian package that building, testing and running Lumaretto needs.
# Idempotent: does nothing when all of them are present.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-private-dev libqt6opengl6-dev qt6-svg-dev
  qt6-image-formats-plugins qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools
  libopencv-core-dev libopencv-imgproc-dev
  zlib1g-dev libzstd-dev libwebp-dev libgif-dev libimagequant-dev
  libzopfli-dev libastcenc-dev libstb-dev libgtest-dev libbenchmark-dev
  xvfb xauth libgl1-mesa-dri fonts-dejavu-core
  clang libclang-rt-14-dev
  libsodium-dev openssl
  libsquish-dev android-libetc1-dev
  libdeflate-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
$SUDO apt-get update
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
