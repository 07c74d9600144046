#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running need, when any is missing.
# usage: install-deps.sh [gui]   (gui adds what showing the window on a desktop needs: a CJK font)
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libssl-dev zlib1g-dev libdeflate-dev libgtest-dev
  qt6-base-dev qt6-base-dev-tools libqt6test6 qt6-qpa-plugins
  python3 unzip p7zip-full
  xvfb xauth
  fonts-wqy-zenhei
)

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

as_root=()
[[ $(id -u) -eq 0 ]] || as_root=(sudo)
echo "installing: ${missing[*]}"
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
