#!/usr/bin/env bash
# Packages the Windows build for users who install nothing else:
#   dist/tarnwick-<version>-windows-x64.zip   the programs with every DLL they load, unpacked anywhere
#   dist/tarnwick-<version>-setup.exe         a per-user installer (NSIS) with a Start-menu entry and an
#                                             uninstaller
# Every shipped program and DLL may import only Windows' own DLLs and the ones shipped beside it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build-windows.sh
qt=$(bash scripts/windows-qt.sh | tail -n 1)
build=build-windows/build
deps=build-windows/deps

version=$(sed -n 's/^project(tarnwick VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name=tarnwick-$version-windows-x64
stage=build-windows/package/$name
rm -rf build-windows/package && mkdir -p "$stage" dist

# The programs: the window and the console program.
cp "$build/src/main/tarnwick.exe" "$build/src/cli/tarnwick-cli.exe" "$stage/"
# Qt's DLLs and the plugins the window loads: its platform and its style. Qt looks for plugins in
# folders beside the program.
cp "$qt"/bin/Qt6{Core,Gui,Widgets}.dll "$stage/"
mkdir -p "$stage/platforms" "$stage/styles"
cp "$qt/plugins/platforms/qwindows.dll" "$stage/platforms/"
cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$stage/styles/"
# The MinGW C++ runtime, shared by the programs and Qt.
for dll in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
  cp "$(x86_64-w64-mingw32-g++-posix -print-file-name=$dll)" "$stage/"
done
# Qt's own texts (the buttons of message boxes and dialogs) in Chinese, found by the program in its
# translations folder.
mkdir -p "$stage/translations"
cp /usr/share/qt6/translations/qtbase_zh_CN.qm "$stage/translations/"
x86_64-w64-mingw32-strip --strip-unneeded "$stage"/*.exe "$stage"/*.dll "$stage"/*/*.dll

cp README.md "$stage/"
licenses=$stage/licenses
mkdir -p "$licenses"
qt_source=$(sed -n 's/^Version: //p' "$qt"/licenses/qt6-base_*.dsc)
cat > "$licenses/README.txt" <<EOF
Licences of what this package ships.

Qt 6 (Qt6Core.dll, Qt6Gui.dll, Qt6Widgets.dll, platforms\qwindows.dll, styles\qwindowsvistastyle.dll,
translations\qtbase_zh_CN.qm, from Debian's qt6-translations-l10n) is used under the GNU LGPL version 3 (qt\qt\LGPL-3.0-only.txt). It is built from Debian's source
package qt6-base, version $qt_source ("apt-get source qt6-base=$qt_source" fetches it;
qt\qt6-base_$qt_source.dsc names its files and their checksums, qt\debian\copyright every author and
licence), with one change: in src\plugins\platforms\windows\qwindowswindow.cpp, isSoftwareGl()
answers false when Qt is built without OpenGL. The third-party code built into Qt's DLLs (zlib, PCRE2,
FreeType, HarfBuzz, libpng, md4c and others) is listed with its licences in qt\3rdparty.

zlib, built into the programs: zlib\copyright.
libdeflate, built into the programs: libdeflate\COPYING.
libzip, built into tarnwick-cli.exe: libzip\LICENSE.
nlohmann/json, built into the programs: nlohmann-json\copyright.
CLI11, built into tarnwick-cli.exe: cli11\copyright.
The MinGW-w64 runtime (libstdc++-6.dll and libgcc_s_seh-1.dll: GPL 3 with the GCC Runtime Library
Exception; libwinpthread-1.dll: MIT-style licence): mingw-runtime\.
EOF
cp -r "$qt/licenses" "$licenses/qt"
mkdir -p "$licenses/zlib" "$licenses/libdeflate" "$licenses/libzip" "$licenses/nlohmann-json" "$licenses/cli11" "$licenses/mingw-runtime"
cp /usr/share/doc/libz-mingw-w64/copyright "$licenses/zlib/copyright"
cp "$(sed -n 's/^TARNWICK_LIBDEFLATE_SOURCE:PATH=//p' "$build/CMakeCache.txt")/COPYING" "$licenses/libdeflate/"
cp "$deps/licenses/libzip/LICENSE" "$licenses/libzip/"
cp "$deps/licenses/nlohmann-json/copyright" "$licenses/nlohmann-json/"
cp "$deps/licenses/cli11/copyright" "$licenses/cli11/"
cp /usr/share/doc/gcc-mingw-w64-base/copyright "$licenses/mingw-runtime/gcc-copyright"
cp /usr/share/doc/mingw-w64-x86-64-dev/copyright "$licenses/mingw-runtime/mingw-w64-copyright"

bash scripts/check-windows-imports.sh "$stage"

rm -f "dist/$name.zip" "dist/tarnwick-$version-setup.exe"
(cd build-windows/package && python3 -m zipfile -c "$OLDPWD/dist/$name.zip" "$name")

# The installer's file list, and the uninstaller's: it removes what was installed and nothing else,
# whatever folder the user chose.
nsis_lists=build-windows/package/nsis
mkdir -p "$nsis_lists"
(
  cd "$stage"
  find . -mindepth 1 -type d | sort | sed 's|^\./||' | while read -r dir; do
    echo "CreateDirectory \"\$INSTDIR\\${dir//\//\\}\""
  done
  find . -type f | sort | sed 's|^\./||' | while read -r file; do
    echo "File \"/oname=\$INSTDIR\\${file//\//\\}\" \"$PWD/$file\""
  done
) > "$nsis_lists/install.nsh"
(
  cd "$stage"
  find . -type f | sort | sed 's|^\./||' | while read -r file; do echo "Delete \"\$INSTDIR\\${file//\//\\}\""; done
  find . -mindepth 1 -type d | sort -r | sed 's|^\./||' | while read -r dir; do echo "RMDir \"\$INSTDIR\\${dir//\//\\}\""; done
) > "$nsis_lists/uninstall.nsh"
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DFILE_LISTS="$PWD/$nsis_lists" \
  -DOUTPUT_FILE="$PWD/dist/tarnwick-$version-setup.exe" -DICON="$PWD/$build/icons/tarnwick.ico" packaging/tarnwick.nsi

ls -l dist/"$name.zip" dist/"tarnwick-$version-setup.exe"
