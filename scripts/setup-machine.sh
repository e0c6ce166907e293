#!/bin/bash
# Installs what building and testing need on a Debian 12 machine (as root).
set -euo pipefail
packages=(
  cmake ninja-build python3 python3-fonttools
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix mingw-w64-tools
  googletest nlohmann-json3-dev libstb-dev
  fonts-inter fonts-materialdesignicons-webfont fonts-liberation2
  wine wine64 xvfb xauth x11-utils x11-xserver-utils x11-apps xdotool imagemagick liblnk-utils openssl osslsigncode ca-certificates procps
  nsis nginx
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  # nginx is only for the benchmark, which starts its own: the package must
  # not start a system server on port 80.
  policy=/usr/sbin/policy-rc.d
  own_policy=0
  if [ ! -e "$policy" ]; then
    printf '#!/bin/sh\nexit 101\n' >"$policy"
    chmod +x "$policy"
    own_policy=1
  fi
  status=0
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null || status=$?
  [ "$own_policy" = 0 ] || rm -f "$policy"
  [ "$status" = 0 ] || exit "$status"
fi
