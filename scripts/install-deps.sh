#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running need, when any is missing.
# usage: install-deps.sh [windows]   (windows adds the cross compiler and Wine for the Windows suite)
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libssl-dev zlib1g-dev libzip-dev liburing-dev libgtest-dev nlohmann-json3-dev libcli11-dev
  qt6-base-dev qt6-base-dev-tools libqt6test6 qt6-qpa-plugins qt6-translations-l10n
  python3 python3-jsonschema unzip p7zip-full par2 strace
  xvfb xauth
  fonts-wqy-zenhei
  # The icon's PNGs are rendered from its SVG; the Debian package's dependencies are found by
  # dpkg-shlibdeps; the install is checked with the desktop's own tools.
  librsvg2-bin dpkg-dev desktop-file-utils appstream xdg-utils groff-base bash-completion
  # The benchmarks time the kernels with Google Benchmark and GO beside tar | pigz.
  libbenchmark-dev pigz
)
if [[ "${1:-}" == windows ]]; then
  # googletest ships the sources the Windows suite is built from (dpkg-dev, above, unpacks source packages);
  # locales lets Wine run under a Chinese locale; nsis makes the installer; x11-utils and imagemagick
  # find the program's window on the virtual X server and take its picture; icoutils packs the icon
  # into an ICO and reads the programs' resources back.
  packages+=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64 googletest locales
             nsis x11-utils imagemagick icoutils)
fi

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
