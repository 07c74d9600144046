#!/usr/bin/env bash
# Tests the Windows packages under Wine on a Chinese system, on the X display it is given
# (scripts/test-windows.sh runs it under a virtual X server):
# - both programs carry the icon and version information, and the installer the icon
#   (tests/windows_resources.py, with icoutils);
# - the zip, unpacked into a fresh Wine prefix: its window program starts from there with no other
#   DLLs on the search path and comes up with its title; its picture goes to
#   build-windows/tarnwick-window.png; started with a path, it comes up as the check window;
# - the installer, run silently in a fresh prefix: it installs the program, its Start-menu entries, the
#   right-click check of archives, manifests and folders, and its uninstaller, for the user; the
#   installed program starts; the uninstaller leaves no file and none of its registry keys behind.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/wine-env.sh
unset WINEPATH
version=$(sed -n 's/^project(tarnwick VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name=tarnwick-$version-windows-x64
title=Tarnwick_v1.0
check_title="Tarnwick_v1.0 - 校验"

# Starts a window program ($3, a Windows path, with its arguments after it), waits for its window
# titled $1, saves a picture of it when a file is named ($2), then closes the window and waits for the
# program to end.
start_and_close() {
  local title=$1 picture=$2 program=$3
  wine "${@:3}" >/dev/null 2>&1 &
  local pid=$!
  wait_for_window "$title" 90
  if [[ -n "$picture" ]]; then
    sleep 3  # the first paint, with the fonts loaded
    local window
    window=$(xwininfo -root -tree | grep -F "\"$title\"" | awk '{print $1}' | head -n 1)
    import -window "$window" "$picture"
    echo "picture of the window: $picture"
  fi
  # Without /F, taskkill asks the window to close, as its close button does.
  wine taskkill /IM tarnwick.exe >/dev/null 2>&1 || true
  local waited
  for ((waited = 0; waited < 30; waited++)); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 1
  done
  if kill -0 "$pid" 2>/dev/null; then
    echo "$program did not end when its window was closed" >&2
    return 1
  fi
  wineserver -w
}

# Every file and folder of the prefix's drive C:, except temporary files (the uninstaller runs from a
# copy of itself there, which Windows removes at the next start) and Windows' own folder for per-user
# programs, which the installer makes where it is missing.
drive_c_files() {
  (cd "$WINEPREFIX/drive_c" &&
    find . \( -path './users/*/Temp' -o -path './users/*/AppData/Local/Temp' \) -prune -o \
      ! -path './users/*/AppData/Local/Programs' -print | sort)
}

echo "zip: unpacked into a fresh Wine prefix"
make_wine_prefix build-windows/wine-zip
# No window manager runs on the virtual X server: Wine draws the window's frame and title itself.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
wineserver -w
python3 -m zipfile -e "dist/$name.zip" "$WINEPREFIX/drive_c/"
python3 tests/windows_resources.py "$version" "$WINEPREFIX/drive_c/$name/tarnwick.exe" "$WINEPREFIX/drive_c/$name/tarnwick-cli.exe"
python3 tests/windows_resources.py --icon-only "$version" "dist/tarnwick-$version-setup.exe"
start_and_close "$title" build-windows/tarnwick-window.png "C:\\$name\\tarnwick.exe"
start_and_close "$check_title" "" "C:\\$name\\tarnwick.exe" 'C:\资料.zip'

echo "installer: run silently in a fresh Wine prefix, then the uninstaller"
make_wine_prefix build-windows/wine-setup
before=$(drive_c_files)
wine "$(windows_path "dist/tarnwick-$version-setup.exe")" /S
wineserver -w
user_folder="$WINEPREFIX/drive_c/users/$(whoami)"
installed="$user_folder/AppData/Local/Programs/Tarnwick"
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tarnwick'
check_keys=('HKCU\Software\Classes\SystemFileAssociations\.zip\shell\TarnwickCheck'
            'HKCU\Software\Classes\SystemFileAssociations\.md5\shell\TarnwickCheck'
            'HKCU\Software\Classes\Directory\shell\TarnwickCheck')
start_menu="$user_folder/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Tarnwick"
for file in "$installed/tarnwick.exe" "$installed/uninstall.exe" "$installed/translations/qtbase_zh_CN.qm" \
            "$start_menu/Tarnwick.lnk" "$start_menu/Tarnwick 校验.lnk"; do
  [[ -f "$file" ]] || { echo "the installer did not write $file" >&2; exit 1; }
done
wine reg query "$uninstall_key" >/dev/null 2>&1 || { echo "the installer did not register its uninstaller" >&2; exit 1; }
publisher=$(wine reg query "$uninstall_key" /v Publisher 2>/dev/null | tr -d '\r' || true)
[[ "$publisher" == *"REG_SZ"*"Tarnwick"* ]] || { echo "the uninstall entry names no publisher: $publisher" >&2; exit 1; }
installed_program="C:\\users\\$(whoami)\\AppData\\Local\\Programs\\Tarnwick\\tarnwick.exe"
for key in "${check_keys[@]}"; do
  command=$(wine reg query "$key\command" /ve 2>/dev/null | tr -d '\r' || true)
  [[ "$command" == *"\"$installed_program\" \"%1\""* ]] ||
    { echo "the installer did not write the right-click check $key as expected: $command" >&2; exit 1; }
done
start_and_close "$title" "" "$installed_program"
# What the program keeps per user, to be removed with it: a GO's lock file, and the key of Qt's file
# dialogs (written here as a dialog would: no dialog is answered in this check).
mkdir -p "$WINEPREFIX/drive_c/locked/proj" && echo a > "$WINEPREFIX/drive_c/locked/proj/a.txt"
wine "C:\\users\\$(whoami)\\AppData\\Local\\Programs\\Tarnwick\\tarnwick-cli.exe" archive --name check 'C:\locked\proj' >/dev/null
[[ -f "$user_folder/AppData/Local/Tarnwick/locks/folders.lock" ]] || { echo "GO made no lock file" >&2; exit 1; }
rm -rf "$WINEPREFIX/drive_c/locked"
qt_dialog_key='HKCU\Software\QtProject\OrganizationDefaults\FileDialog'
wine reg add "$qt_dialog_key" /v lastVisited /d 'file:///C:/' /f >/dev/null 2>&1
# The user's setting of the GO button's menu, as the program keeps it.
settings_key='HKCU\Software\Tarnwick\Tarnwick'
wine reg add "$settings_key" /v go_makes_recovery_data /d true /f >/dev/null 2>&1

wine "C:\\users\\$(whoami)\\AppData\\Local\\Programs\\Tarnwick\\uninstall.exe" /S
# The uninstaller's copy in the temporary folder does the work: wait until it has ended.
wineserver -w
after=$(drive_c_files)
if [[ "$before" != "$after" ]]; then
  echo "the uninstaller left these behind or took these away:" >&2
  diff <(echo "$before") <(echo "$after") >&2 || true
  exit 1
fi
for key in "$uninstall_key" "${check_keys[@]}" 'HKCU\Software\Classes\SystemFileAssociations' "$qt_dialog_key" 'HKCU\Software\Tarnwick'; do
  if wine reg query "$key" >/dev/null 2>&1; then
    echo "the uninstaller left its registry key $key" >&2
    exit 1
  fi
done
wineserver -w
echo "packages checked: the zip's program starts alone; install, start and uninstall leave nothing behind"
