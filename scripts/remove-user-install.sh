#!/usr/bin/env bash
# Removes what scripts/start.sh installed for the user below ~/.local: exactly the files its installs
# wrote (the list it keeps). Folders stay: others' files may be in them, or come later.
set -euo pipefail
prefix=$HOME/.local
record=$prefix/share/tarnwick/installed-files.txt
if [[ ! -f "$record" ]]; then
  echo "nothing to remove: $record is not there" >&2
  exit 0
fi
while IFS= read -r file; do
  # Only names below the prefix: the list is the tool's own, but a hand-edited one must not reach further.
  [[ "$file" == "$prefix"/* ]] || { echo "left alone, not below $prefix: $file" >&2; continue; }
  if [[ -f "$file" || -L "$file" ]]; then
    rm -f -- "$file"
  fi
done < "$record"
rm -f -- "$record"
rmdir --ignore-fail-on-non-empty -- "$(dirname "$record")"
if command -v update-desktop-database >/dev/null && [[ -d "$prefix/share/applications" ]]; then
  update-desktop-database "$prefix/share/applications"
fi
echo "removed the install below $prefix"
