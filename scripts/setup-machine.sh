#!/bin/bash
# Installs what building and testing need on a Debian 12 machine (as root).
set -euo pipefail
packages=(
  cmake ninja-build python3
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix mingw-w64-tools
  googletest nlohmann-json3-dev libstb-dev
  fonts-inter fonts-materialdesignicons-webfont fonts-liberation2
  wine wine64 xvfb xauth x11-utils x11-apps xdotool imagemagick liblnk-utils openssl osslsigncode ca-certificates procps
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
