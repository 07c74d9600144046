#!/usr/bin/env bash
# Builds the whole program for Windows with mingw-w64 into build-windows/build: the window program
# (tarnwick.exe), the console program when the tree has one, and every test program. What Debian does
# not package for mingw is built first (scripts/windows-deps.sh, scripts/windows-qt.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh windows
bash scripts/windows-deps.sh build-windows/deps
qt=$(bash scripts/windows-qt.sh | tail -n 1)

# A Qt built by another version of windows-qt.sh lies elsewhere: the cache of the one before is dropped.
cache=build-windows/build/CMakeCache.txt
if [[ -f "$cache" ]] && ! grep -qx "TARNWICK_WINDOWS_QT:[A-Z]*=$qt" "$cache"; then rm "$cache"; fi
cmake -S . -B build-windows/build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64.cmake" -DTARNWICK_WINDOWS_DEPS="$PWD/build-windows/deps" \
  -DTARNWICK_WINDOWS_QT="$qt" -DTARNWICK_BUILD_GUI=ON >/dev/null
cmake --build build-windows/build --parallel 2
