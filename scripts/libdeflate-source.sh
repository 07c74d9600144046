#!/usr/bin/env bash
# Fetches the source of libdeflate 1.19 or later, as Debian's trixie release carries it, into the cache
# beside the Windows Qt, and prints its folder. Both the Linux and the Windows build compile the archive's
# deflate from this one source: Debian 12 packages libdeflate 1.14, which gives a block without
# back-references an empty distance code; that is valid deflate, but Windows' own extractor refuses the
# entry. From 1.19 every code is complete.
# usage: libdeflate-source.sh   (prints the source folder on its last line of standard output)
#   TARNWICK_CACHE_DIR  the cache folder (default /var/cache/tarnwick, or ~/.cache/tarnwick when that
#                       cannot be written)
set -euo pipefail

cache=${TARNWICK_CACHE_DIR:-/var/cache/tarnwick}
if ! mkdir -p "$cache" 2>/dev/null || [[ ! -w "$cache" ]]; then
  cache=${XDG_CACHE_HOME:-$HOME/.cache}/tarnwick
  mkdir -p "$cache"
fi

# A source fetched before is used as it is, without the network: one version for every build here.
shopt -s nullglob
fetched=("$cache"/libdeflate-*/.complete)
if (( ${#fetched[@]} )); then
  dirname "$(printf '%s\n' "${fetched[@]}" | sort -V | tail -n 1)"
  exit 0
fi

# The orig tarball's address and SHA-256 come from trixie's signed source index, through a private list
# so that the system's own package lists stay as they are.
work=$(mktemp -d "$cache/libdeflate.work.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/lists/partial" "$work/cache/archives/partial"
echo "deb-src http://deb.debian.org/debian trixie main" > "$work/sources.list"
apt_options=(-o Dir::Etc::SourceList="$work/sources.list" -o Dir::Etc::SourceParts=/dev/null
             -o Dir::State::Lists="$work/lists" -o Dir::Cache="$work/cache" -o APT::Sandbox::User=root)
apt-get "${apt_options[@]}" update -qq
read -r uri file _ sha256 < <(apt-get "${apt_options[@]}" source --print-uris -qq libdeflate |
  tr -d "'" | grep -E '^[^ ]+ libdeflate_[0-9.]+\.orig\.tar\.gz ')
/usr/lib/apt/apt-helper "${apt_options[@]}" download-file "$uri" "$work/$file" "$sha256" >/dev/null

version=${file#libdeflate_}
version=${version%.orig.tar.gz}
if [[ "$(printf '%s\n' 1.19 "$version" | sort -V | head -n 1)" != 1.19 ]]; then
  echo "trixie carries libdeflate $version; 1.19 or later is needed" >&2
  exit 1
fi
source_dir="$cache/libdeflate-$version"
rm -rf "$source_dir"
tar -xzf "$work/$file" -C "$work"
mv "$work/libdeflate-$version" "$source_dir"
touch "$source_dir/.complete"
echo "$source_dir"
