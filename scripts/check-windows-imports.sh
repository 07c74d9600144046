#!/usr/bin/env bash
# Checks that every program and DLL in a package folder imports only DLLs that Windows itself has or
# that the package ships beside it: a DLL that Wine happens to have (zlib1.dll) would be missing on a
# real Windows, and the program would not start.
# usage: check-windows-imports.sh FOLDER
set -euo pipefail
folder=$1

# The DLLs of Windows 10 and later that the programs, Qt and its plugins use.
windows_dlls=(
  advapi32 authz bcrypt comctl32 comdlg32 crypt32 d2d1 d3d11 d3d9 dwmapi dwrite dxgi gdi32 imm32
  kernel32 mpr msvcrt netapi32 ntdll ole32 oleaut32 setupapi shcore shell32 shlwapi user32 userenv
  uxtheme version winmm winspool.drv ws2_32 wtsapi32
)
# Windows' API sets (api-ms-win-...) resolve to its own DLLs.
is_windows_dll() {
  local dll=${1,,}
  [[ "$dll" == api-ms-win-* ]] && return 0
  dll=${dll%.dll}
  local known
  for known in "${windows_dlls[@]}"; do [[ "$dll" == "$known" ]] && return 0; done
  return 1
}

shipped=$(find "$folder" -maxdepth 1 -iname '*.dll' -printf '%f\n' | tr '[:upper:]' '[:lower:]')
failures=0
while IFS= read -r binary; do
  while IFS= read -r dll; do
    if ! is_windows_dll "$dll" && ! grep -qxF "${dll,,}" <<<"$shipped"; then
      echo "${binary#"$folder"/} imports $dll, which neither Windows nor the package provides" >&2
      failures=$((failures + 1))
    fi
  done < <(x86_64-w64-mingw32-objdump -p "$binary" | sed -n 's/^\s*DLL Name: //p')
done < <(find "$folder" -type f \( -iname '*.exe' -o -iname '*.dll' \))
if ((failures > 0)); then exit 1; fi
echo "imports checked: every program and DLL in $folder loads only Windows' DLLs and the package's own"
