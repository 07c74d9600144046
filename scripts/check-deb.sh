#!/usr/bin/env bash
# Makes the Debian package of the Linux build with CPack, dist/tarnwick_<version>_<arch>.deb, and checks
# it: its file list (dpkg-deb -c) holds both programs and all a desktop reads; its dependencies name Qt;
# installed into a scratch root with dpkg --root (no container), the programs start from there, archive
# and verify a folder, and its desktop entries name them; removed, it leaves no file behind.
# usage: check-deb.sh [BUILD_FOLDER]   (default build, as scripts/test.sh builds it)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
version=$(sed -n 's/^project(tarnwick VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
deb=dist/tarnwick_${version}_$(dpkg --print-architecture).deb

fail() {
  echo "$deb: $*" >&2
  exit 1
}

rm -f "$deb"
cpack --config "$build/CPackConfig.cmake" >"$build/cpack.log" 2>&1 || { cat "$build/cpack.log" >&2; fail "CPack failed"; }
[[ -f "$deb" ]] || fail "CPack did not write it"

contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for path in ./usr/bin/tarnwick ./usr/bin/tarnwick-cli \
            ./usr/share/applications/tarnwick.desktop ./usr/share/applications/tarnwick-check.desktop \
            ./usr/share/kio/servicemenus/tarnwick-check.desktop \
            ./usr/share/icons/hicolor/16x16/apps/tarnwick.png ./usr/share/icons/hicolor/256x256/apps/tarnwick.png \
            ./usr/share/icons/hicolor/scalable/apps/tarnwick.svg \
            ./usr/share/metainfo/io.github.tarnwick.tarnwick.metainfo.xml \
            ./usr/share/man/man1/tarnwick.1 ./usr/share/man/man1/tarnwick-cli.1 \
            ./usr/share/bash-completion/completions/tarnwick-cli; do
  grep -qxF "$path" <<<"$contents" || fail "does not hold $path"
done
depends=$(dpkg-deb -f "$deb" Depends)
[[ "$depends" == *libqt6widgets6* && "$depends" == *libzip* ]] || fail "its dependencies miss Qt or libzip: $depends"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
root=$scratch/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
# The scratch root has no packages: the libraries the programs load are the host's, which the build
# needed too.
dpkg --root="$root" --force-depends --log=/dev/null -i "$deb" >"$scratch/dpkg.log" 2>&1 ||
  { cat "$scratch/dpkg.log" >&2; fail "dpkg --root did not install it"; }

[[ $("$root/usr/bin/tarnwick-cli" --version) == "tarnwick-cli $version" ]] || fail "its tarnwick-cli --version is wrong"
[[ $("$root/usr/bin/tarnwick" --version) == "tarnwick $version" ]] || fail "its tarnwick --version is wrong"
mkdir -p "$scratch/work/proj"
echo a > "$scratch/work/proj/a.txt"
"$root/usr/bin/tarnwick-cli" archive --quiet --name check "$scratch/work/proj" >/dev/null || fail "its tarnwick-cli did not archive"
"$root/usr/bin/tarnwick-cli" verify "$scratch/work/proj.zip" >/dev/null || fail "its tarnwick-cli did not verify its archive"
for entry in "$root"/usr/share/applications/*.desktop; do
  grep -qx 'Exec=/usr/bin/tarnwick\( --check %F\)\?' "$entry" || fail "$(basename "$entry") does not start /usr/bin/tarnwick"
  desktop-file-validate "$entry" || fail "$(basename "$entry") is not a valid desktop entry"
done

dpkg --root="$root" --log=/dev/null -r tarnwick >"$scratch/dpkg.log" 2>&1 ||
  { cat "$scratch/dpkg.log" >&2; fail "dpkg --root did not remove it"; }
left=$(cd "$root" && find . -type f ! -path "./var/lib/dpkg/*")
[[ -z "$left" ]] || fail "left behind when removed: $left"
echo "$deb checked: $(wc -l <<<"$contents") entries, installed, started, removed"
