#!/usr/bin/env bash
# Builds the Windows libraries that Debian does not package for mingw-w64, from Debian's own sources:
# libzip from its source package, GoogleTest from the sources the googletest package ships;
# nlohmann-json and CLI11, header-only, are copied from Debian's packages. libdeflate is built by the program's own
# build, from the source both builds share (scripts/libdeflate-source.sh).
# usage: windows-deps.sh PREFIX   (skips what PREFIX already holds)
set -euo pipefail
prefix=$(realpath -m "$1")
toolchain=$(realpath "$(dirname "$0")/../cmake/mingw-w64.cmake")
work="$prefix/src"
mkdir -p "$prefix/include" "$prefix/lib" "$work"

# Downloads Debian's source package $1 into $work, through a private list of source packages so that
# the system's own package lists stay as they are; the list is fetched once per run.
apt_dir="$work/apt"
apt_options=(-o Dir::Etc::SourceList="$apt_dir/sources.list" -o Dir::Etc::SourceParts=/dev/null
             -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache"
             -o APT::Sandbox::User=root)
listed=false
fetch_source() {
  if [[ $listed == false ]]; then
    mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
    echo "deb-src http://deb.debian.org/debian bookworm main" > "$apt_dir/sources.list"
    apt-get "${apt_options[@]}" update -qq
    listed=true
  fi
  (cd "$work" && apt-get "${apt_options[@]}" source --download-only -qq "$1")
}

# libdeflate is built from its source by the build itself (cmake/libdeflate.cmake); the older copy that
# this prefix once held would shadow its header.
rm -f "$prefix/include/libdeflate.h" "$prefix/lib/libdeflatestatic.lib"
rm -rf "$prefix/licenses/libdeflate"

if [[ ! -f "$prefix/lib/libgtest.a" ]]; then
  cmake -S /usr/src/googletest -B "$work/googletest-build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_GMOCK=OFF >/dev/null
  cmake --build "$work/googletest-build" >/dev/null
  cmake --install "$work/googletest-build" >/dev/null
fi

if [[ ! -f "$prefix/lib/libzip.a" ]]; then
  # libzip from its Debian source package, as a static library without its tools and without the
  # compression methods and encryption the checks do not need (deflate comes from zlib).
  fetch_source libzip
  rm -rf "$work"/libzip-*/
  tar -xf "$work"/libzip_*.orig.tar.* -C "$work"
  cmake -S "$work"/libzip-*/ -B "$work/libzip-build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF \
    -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF \
    -DENABLE_MBEDTLS=OFF -DENABLE_OPENSSL=OFF -DENABLE_WINDOWS_CRYPTO=OFF >/dev/null
  cmake --build "$work/libzip-build" >/dev/null
  cmake --install "$work/libzip-build" >/dev/null
  mkdir -p "$prefix/licenses/libzip" && cp "$work"/libzip-*/LICENSE "$prefix/licenses/libzip/"
fi

if [[ ! -f "$prefix/share/cmake/nlohmann_json/nlohmann_jsonConfig.cmake" ]]; then
  # Its headers and CMake package under the prefix, where they find each other: the package names the
  # include folder beside it, so the cross build never searches the host's /usr/include.
  cp -r /usr/include/nlohmann "$prefix/include/"
  mkdir -p "$prefix/share/cmake" "$prefix/licenses/nlohmann-json"
  cp -r /usr/share/cmake/nlohmann_json "$prefix/share/cmake/"
  cp /usr/share/doc/nlohmann-json3-dev/copyright "$prefix/licenses/nlohmann-json/"
fi

if [[ ! -f "$prefix/share/cmake/CLI11/CLI11Config.cmake" ]]; then
  # As nlohmann-json: the package finds the headers in the prefix's include folder.
  cp -r /usr/include/CLI "$prefix/include/"
  mkdir -p "$prefix/share/cmake" "$prefix/licenses/cli11"
  cp -r /usr/share/cmake/CLI11 "$prefix/share/cmake/"
  cp /usr/share/doc/libcli11-dev/copyright "$prefix/licenses/cli11/"
fi
