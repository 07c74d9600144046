#!/usr/bin/env bash
# Installs what is missing, builds the program, adds its entries to the user's applications menu and
# starts its window.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --target tarnwick
program="$PWD/build/src/main/tarnwick"

# The applications menu: the window, and the check window, which file managers also offer for
# archives and folders ("Open with"). A manifest file has no type of its own to offer it for.
applications="${XDG_DATA_HOME:-$HOME/.local/share}/applications"
write_entry() {
  local file=$1 name=$2 exec=$3 types=$4
  printf '[Desktop Entry]\nType=Application\nName=%s\nExec=%s\nTerminal=false\nCategories=Utility;Archiving;\n%s' \
    "$name" "$exec" "$types" > "$applications/$file.tmp"
  mv -f "$applications/$file.tmp" "$applications/$file"
}
# A desktop entry quotes its command with rules of its own; a checkout path that would need them is
# left out of the menu.
if [[ "$program" == *[\"\`\$\\]* ]]; then
  echo "not added to the applications menu: the path $program needs quoting a desktop entry cannot carry" >&2
else
  mkdir -p "$applications"
  write_entry tarnwick.desktop "Tarnwick" "\"$program\"" ""
  write_entry tarnwick-check.desktop "Tarnwick 校验" "\"$program\" %F" $'MimeType=application/zip;inode/directory;\n'
fi

exec "$program"
