#!/usr/bin/env bash
# Builds the whole program and its tests for Windows with mingw-w64 and runs them under Wine on a
# Chinese system (ANSI code page 936): the core suite, the window tests on Qt's offscreen platform, the
# program's start on the windows platform; then makes the zip and the installer and tests both.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build-windows.sh
qt=$(bash scripts/windows-qt.sh | tail -n 1)
source scripts/wine-env.sh
make_wine_prefix build-windows/wineprefix

# The programs of the build folder find the MinGW runtime and Qt's DLLs through Wine's search path;
# the packages are tested without it.
runtime_dirs=()
for dll in libstdc++-6.dll libwinpthread-1.dll; do
  runtime_dirs+=("$(windows_path "$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=$dll)")")")
done
export WINEPATH="${runtime_dirs[0]};${runtime_dirs[1]};$(windows_path "$qt/bin")"
# Wine passes no QT_ variable, but strips WINE from the front of WINEQT_ ones. The offscreen platform
# on Windows finds no fonts of the system's own: it reads them from this folder.
export WINEQT_QPA_FONTDIR=$(windows_path /usr/share/fonts/truetype/wqy) WINEQT_FORCE_STDERR_LOGGING=1

# An empty scratch folder as drive T:, for the test of a drive root picked as the folder.
rm -rf build-windows/drive-t && mkdir -p build-windows/drive-t
ln -sfn "$PWD/build-windows/drive-t" "$WINEPREFIX/dosdevices/t:"
export TARNWICK_TEST_DRIVE_ROOT='T:\'

# The window of program_start_test needs an X server; the other tests run without a display.
xvfb-run -a -s "-screen 0 1280x800x24" \
  bash -c 'ctest --test-dir build-windows/build --output-on-failure --timeout 600; status=$?; wineserver -k; exit $status'

# The archive the Windows program writes, read block by block: every deflate block's codes complete, as
# Windows' own extractor needs (Wine's drive Z: is the root of this system).
python3 tests/deflate_codes.py --windows-drive Z: wine build-windows/build/src/cli/tarnwick-cli.exe

unset WINEPATH WINEQT_QPA_FONTDIR WINEQT_FORCE_STDERR_LOGGING TARNWICK_TEST_DRIVE_ROOT
bash scripts/package-windows.sh
xvfb-run -a -s "-screen 0 1280x800x24" bash scripts/check-windows-package.sh
