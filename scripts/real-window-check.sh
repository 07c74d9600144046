#!/usr/bin/env bash
# Checks the built program in a real window, as a user meets it, on a virtual X server with no seam
# of the tests: a 1366x768 screen with the text at 125 %, where both windows must open inside the
# screen, and a pick of many empty files in many folders, whose progress dialog must come up while the
# walk still finds them. Mouse and keys are sent by xdotool (the folder is typed into Qt's own folder
# chooser); the windows are found in the X server's window tree and their pictures saved in
# OUT (default build/real-window): main-window.png, check-window.png, walk-NN.png every 0.4 s.
# Exits 1, saying which, when a window leaves the screen or no dialog shows during the walk.
# usage: scripts/real-window-check.sh [build-dir] [out-dir]   (default: build build/real-window)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
out="${2:-$build/real-window}"
program="$build/src/main/tarnwick"
[[ -x "$program" ]] || { echo "no program at $program: build it first" >&2; exit 2; }
for tool in xvfb-run xdotool xwininfo import; do
  command -v "$tool" >/dev/null || { echo "needs $tool (apt-get install xvfb xdotool x11-utils imagemagick)" >&2; exit 2; }
done
mkdir -p "$out"
rm -f "$out"/*.png

if [[ -z "${REAL_WINDOW_DISPLAY_UP:-}" ]]; then
  REAL_WINDOW_DISPLAY_UP=1 exec xvfb-run -a -s "-screen 0 1366x768x24" bash "$0" "$build" "$out"
fi

export QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=1.25
scratch=$(mktemp -d)
started=()
cleanup() {
  for pid in "${started[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$scratch"
}
trap cleanup EXIT
failed=0

# "WIDTHxHEIGHT+X+Y" of the first top-level window titled $1, once one is there.
window_geometry() {
  for _ in $(seq 50); do
    local line
    line=$(xwininfo -root -tree | grep -F "\"$1\":" | head -n 1 || true)
    if [[ -n "$line" ]]; then
      grep -oE '[0-9]+x[0-9]+\+-?[0-9]+\+-?[0-9]+' <<<"$line" | head -n 1
      return
    fi
    sleep 0.2
  done
  echo "no window titled $1" >&2
  return 1
}

# Whether a window of that geometry lies wholly on the 1366x768 screen.
on_screen() {
  local w h x y
  IFS='x+' read -r w h x y <<<"$1"
  ((x >= 0 && y >= 0 && x + w <= 1366 && y + h <= 768))
}

check_fits() {
  local title="$1" picture="$2"
  shift 2
  "$program" "$@" >"$scratch/program.log" 2>&1 &
  local pid=$!
  started+=("$pid")
  local geometry
  geometry=$(window_geometry "$title")
  sleep 1
  import -window root "$out/$picture"
  if on_screen "$geometry"; then
    echo "$title: $geometry, on the screen ($out/$picture)"
  else
    echo "$title: $geometry, off the 1366x768 screen ($out/$picture)" >&2
    failed=1
  fi
  kill "$pid"
  wait "$pid" 2>/dev/null || true
}

check_fits "Tarnwick_v1.0" main-window.png
check_fits "Tarnwick_v1.0 - 校验" check-window.png --check

# 240,000 empty files in 24,000 folders: a walk of seconds, with no share for the bar to show.
python3 - "$scratch/many" <<'EOF'
import os, sys
for folder in range(24000):
    path = os.path.join(sys.argv[1], "d%05d" % folder)
    os.makedirs(path)
    for file in range(10):
        open(os.path.join(path, "f%d" % file), "w").close()
EOF
"$program" >"$scratch/program.log" 2>&1 &
pid=$!
started+=("$pid")
geometry=$(window_geometry "Tarnwick_v1.0")
IFS='x+' read -r _ _ left top <<<"$geometry"
sleep 1
# The fields' places in the window, in the window's own units, scaled to the screen's pixels.
click() { xdotool mousemove $((left + $1 * 5 / 4)) $((top + $2 * 5 / 4)) click 1; }
click 100 11
xdotool type ana
click 200 42
window_geometry "查找目录" >/dev/null
xdotool type "$scratch/many"
xdotool key Return
seen_dialog=0
for shot in $(seq -w 1 25); do
  sleep 0.4
  import -window root "$out/walk-$shot.png"
  # The dialog bears the window's title: two windows of that title while it is up.
  if (($(xwininfo -root -tree | grep -cF '"Tarnwick_v1.0":') > 1)); then
    ((seen_dialog == 0)) && echo "progress dialog up at picture $shot ($out/walk-$shot.png)"
    seen_dialog=1
  elif ((seen_dialog)); then
    break
  fi
done
if ((seen_dialog == 0)); then
  echo "no progress dialog during the walk of 240,000 files" >&2
  failed=1
fi
exit "$failed"
