#!/usr/bin/env bash
# Draws the window after a name is typed, a demo folder picked and GO pressed, on a virtual X server,
# into docs/window.png; then the check window on that archive with one byte damaged, into
# docs/check-window.png.
# usage: scripts/screenshot.sh [build-dir]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
bash scripts/install-deps.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" --target window_screenshot
mkdir -p docs
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x800x24" "$build/tools/window_screenshot" docs/window.png docs/check-window.png
echo "wrote docs/window.png and docs/check-window.png"
