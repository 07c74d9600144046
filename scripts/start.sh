#!/usr/bin/env bash
# Installs what is missing, builds both programs, installs them for the user below ~/.local (the
# programs in ~/.local/bin, their applications-menu entries, icon, manual pages and completion in
# ~/.local/share) and starts the window. `bash scripts/remove-user-install.sh` removes that install.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --target tarnwick tarnwick-cli

# The same install as the Debian package's, below the user's own prefix: the desktop entries name the
# programs installed there.
prefix=$HOME/.local
cmake --install build --prefix "$prefix" >/dev/null
# Every file an install here wrote, earlier ones' included, for remove-user-install.sh to remove by name.
record=$prefix/share/tarnwick/installed-files.txt
mkdir -p "$(dirname "$record")"
{
  cat build/install_manifest.txt
  echo
  if [[ -f "$record" ]]; then cat "$record"; fi
} | sed '/^$/d' | sort -u > "$record.tmp"
mv -f "$record.tmp" "$record"
# The cache from which xdg-open finds the check window for archives.
if command -v update-desktop-database >/dev/null; then
  update-desktop-database "$prefix/share/applications"
fi
case ":$PATH:" in
  *":$prefix/bin:"*) ;;
  *) echo "tarnwick and tarnwick-cli are in $prefix/bin, which is not on PATH here (Debian's ~/.profile adds it at the next login)" >&2 ;;
esac

exec "$prefix/bin/tarnwick"
