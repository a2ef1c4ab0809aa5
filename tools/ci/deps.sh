#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those that are missing.
set -euo pipefail
packages=(
  build-essential cmake pkg-config clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libcurl4-openssl-dev
  zlib1g-dev libpng-dev libfreetype-dev libagg-dev libtinyxml-dev libx11-dev
  python3 sox zip unzip libarchive-tools netpbm imagemagick fonts-dejavu-core xvfb xdotool libxtst-dev python3-numpy
  libxml2-utils
  amsynth zynaddsubfx-vst dpf-plugins-vst dragonfly-reverb-vst qtractor ardour
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
