#!/usr/bin/env bash
# Builds a minimal shared Qt 6 for 64-bit Windows (mingw-w64, posix threads) from Debian's own qt6-base
# source package, against the host Qt tools of the same version, and prints the folder it is installed in.
#
# The build takes about 35 minutes on 2 cores, so it is kept outside the checkout, in a cache keyed by
# the Qt version and this script's own hash: a machine builds it once and later runs reuse it.
# usage: windows-qt.sh   (prints the Qt prefix on its last line of standard output)
#   TARNWICK_CACHE_DIR  the cache folder (default /var/cache/tarnwick, or ~/.cache/tarnwick when that
#                       cannot be written)
set -euo pipefail

script="$(realpath "$0")"
# The target Qt must be the version of the host tools (moc, rcc, uic) that build it and the programs.
qt_version=$(dpkg-query -W -f='${Version}' qt6-base-dev-tools)
script_hash=$(sha256sum "$script" | cut -c1-12)

cache=${TARNWICK_CACHE_DIR:-/var/cache/tarnwick}
if ! mkdir -p "$cache" 2>/dev/null || [[ ! -w "$cache" ]]; then
  cache=${XDG_CACHE_HOME:-$HOME/.cache}/tarnwick
  mkdir -p "$cache"
fi
prefix="$cache/qt-${qt_version}-${script_hash}"
# Written last: a build that was stopped half-way is done again instead of being used.
done_mark="$prefix/.complete"
if [[ -f "$done_mark" ]]; then
  echo "$prefix"
  exit 0
fi

work="$prefix.work"
log="$work/build.log"
rm -rf "$prefix" "$work"
mkdir -p "$work" "$prefix"
echo "building Qt $qt_version for Windows into $prefix (about 35 minutes on 2 cores; log: $log)" >&2

# A private list of Debian's source packages, so the system's own package lists stay as they are.
apt_dir="$work/apt"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
cat > "$apt_dir/sources.list" <<'EOF'
deb-src http://deb.debian.org/debian bookworm main
deb-src http://deb.debian.org/debian bookworm-updates main
deb-src http://deb.debian.org/debian-security bookworm-security main
EOF
apt_options=(-o Dir::Etc::SourceList="$apt_dir/sources.list" -o Dir::Etc::SourceParts=/dev/null
             -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache"
             -o APT::Sandbox::User=root)
apt-get "${apt_options[@]}" update -qq
(cd "$work" && apt-get "${apt_options[@]}" source --download-only -qq "qt6-base=$qt_version")
tar -xJf "$work"/qt6-base_*.orig.tar.xz -C "$work"
source_dir=$(echo "$work"/qtbase-everywhere-src-*/)
# Qt 6.4's windows platform asks dynamic OpenGL whether it is a software renderer even when OpenGL is
# off, and then does not compile: without OpenGL the answer is no.
sed -i '/^static inline bool isSoftwareGl()$/,/^}$/ s/^#if QT_CONFIG(dynamicgl)$/#if QT_CONFIG(dynamicgl) \&\& QT_CONFIG(opengl)/' \
  "$source_dir/src/plugins/platforms/windows/qwindowswindow.cpp"
grep -q 'QT_CONFIG(dynamicgl) && QT_CONFIG(opengl)' "$source_dir/src/plugins/platforms/windows/qwindowswindow.cpp"

# The cross toolchain, kept with the installed Qt so that what built it stays beside it.
toolchain="$prefix/mingw-w64-toolchain.cmake"
cat > "$toolchain" <<'EOF'
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF

# Only what the window and its tests use: Core, Gui, Widgets, Test; the windows, offscreen and minimal
# platforms; the windowsvista style. Every third-party library is Qt's bundled copy, built into the
# Qt DLLs, so nothing but Windows' own DLLs and the MinGW runtime (libstdc++, libgcc, winpthread,
# shared with the programs: one C++ runtime in the process) is needed beside them; zlib among them.
# The dfsg source lacks the Wintab header, so tablet events are off. direct2d stays on: the windows
# platform takes its DirectWrite font database from it; only the Direct2D 1.1 platform plugin is off.
features=(
  network sql dbus xml opengl vulkan icu concurrent printsupport
  tabletevent direct2d1_1 jpeg gif fontconfig
  system_zlib system_pcre2 system_png system_freetype system_harfbuzz system_doubleconversion
  system_textmarkdownreader system_libb2
)
feature_options=()
for feature in "${features[@]}"; do feature_options+=("-DFEATURE_$feature=OFF"); done

{
  cmake -S "$source_dir" -B "$work/build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON \
    -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
    -DFEATURE_testlib=ON -DFEATURE_widgets=ON -DFEATURE_png=ON -DFEATURE_freetype=ON -DFEATURE_harfbuzz=ON \
    -DFEATURE_style_windowsvista=ON \
    "${feature_options[@]}" &&
  cmake --build "$work/build" --parallel "$(( $(nproc) < 2 ? $(nproc) : 2 ))" &&
  cmake --install "$work/build"
} > "$log" 2>&1 || { tail -40 "$log" >&2; echo "Qt build failed; the whole log is $log" >&2; exit 1; }

# Qt's licence texts and those of the bundled libraries built into its DLLs travel with them, with
# Debian's copyright file and the source package's description, which say where the source comes from.
licenses="$prefix/licenses"
mkdir -p "$licenses/3rdparty"
cp -r "$source_dir/LICENSES" "$licenses/qt"
tar -xJf "$work"/qt6-base_*.debian.tar.xz -C "$licenses" debian/copyright
cp "$work"/qt6-base_*.dsc "$licenses/"
for library in zlib pcre2 freetype harfbuzz-ng libpng md4c double-conversion blake2 easing md4 md5 sha1 \
               sha3 rfc6234 tinycbor icc pixman; do
  mkdir -p "$licenses/3rdparty/$library"
  find "$source_dir/src/3rdparty/$library" -maxdepth 1 -type f \
    \( -iname '*licen[cs]e*' -o -iname 'copying*' -o -name qt_attribution.json \) \
    -exec cp {} "$licenses/3rdparty/$library/" \;
done

rm -rf "$work"
touch "$done_mark"
echo "$prefix"
