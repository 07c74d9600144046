#!/usr/bin/env bash
# Builds the core and its test suite for Windows with mingw-w64 and runs the suite under Wine, on a
# Chinese system (ANSI code page 936).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh windows
bash scripts/windows-deps.sh build-windows/deps

# Wine takes its ANSI code page from the locale and its file-name charset from the C library's locale
# of the same name; a private copy of zh_CN.UTF-8 serves both without changing the system's locales.
locales=$PWD/build-windows/locale
[[ -d "$locales/zh_CN.UTF-8" ]] || { mkdir -p "$locales" && localedef -i zh_CN -f UTF-8 "$locales/zh_CN.UTF-8"; }
export LOCPATH=$locales LC_ALL=zh_CN.UTF-8
export WINEPREFIX=$PWD/build-windows/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
[[ -d "$WINEPREFIX" ]] || wineboot --init >/dev/null 2>&1
# An empty scratch folder as drive T:, for the test of a drive root picked as the folder.
rm -rf build-windows/drive-t && mkdir -p build-windows/drive-t
ln -sfn "$PWD/build-windows/drive-t" "$WINEPREFIX/dosdevices/t:"
export TARNWICK_TEST_DRIVE_ROOT='T:\'

cmake -S . -B build-windows/build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64.cmake" -DTARNWICK_WINDOWS_DEPS="$PWD/build-windows/deps" \
  -DTARNWICK_BUILD_GUI=OFF
cmake --build build-windows/build --target utils_tests cli_tests
ctest --test-dir build-windows/build --output-on-failure
wineserver -k || true
